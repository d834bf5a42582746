// The transport peer over ENet. ENet is not thread-safe: the host, its peers
// and the connection records are touched only under m_Mutex, by the network
// thread's servicing and by the owning thread's operations.
#include "Platform/raknet/RakPeerInterface.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <enet/enet.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <random>
#include <sys/eventfd.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace raknet
{
// Default-constructed, so address and port are both all ones and IsAssigned returns false. Connect
// and Ping use that value to detect a host text that did not parse.
const SystemAddress kUnassignedSystemAddress{};
const PeerGuid kUnassignedPeerGuid{};

std::string SystemAddress::ToString(bool withPort) const
{
    char text[INET_ADDRSTRLEN] = "";
    in_addr a;
    a.s_addr = binaryAddress;
    inet_ntop(AF_INET, &a, text, sizeof(text));
    std::string out = text;
    if (withPort)
        out += ":" + std::to_string(port);
    return out;
}

// Takes numeric IPv4 text alone: inet_pton resolves no host names, so "localhost" is refused. The
// port is left as it was.
bool SystemAddress::SetIP(const char* dotted)
{
    in_addr a;
    if (dotted == nullptr || inet_pton(AF_INET, dotted, &a) != 1)
        return false;
    binaryAddress = a.s_addr;
    return true;
}

// The port is set after the address has parsed. On bad text both fields keep their all-ones
// defaults, so callers can test the result with IsAssigned instead of needing a separate error.
SystemAddress SystemAddress::Make(const char* dotted, uint16_t port)
{
    SystemAddress address;
    if (address.SetIP(dotted))
        address.port = port;
    return address;
}

std::string PeerGuid::ToString() const
{
    return std::to_string(g);
}

bool PeerGuid::FromString(const char* text)
{
    if (text == nullptr || *text == 0)
        return false;
    char* end = nullptr;
    // strtoull reports overflow through errno and leaves it alone on success, so a stale value has
    // to be cleared first. 18446744073709551616, one past the largest 64-bit value, is refused
    // this way.
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    // Trailing characters leave end short of the terminator, so "12x" is refused. The minus test
    // is needed because strtoull accepts "-1" and wraps it to the largest value, which is the
    // unassigned identifier.
    if (errno != 0 || *end != 0 || *text == '-')
        return false;
    g = v;
    return true;
}

uint64_t GetTimeMS()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMS(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint8_t PacketMessageID(const uint8_t* data, size_t length)
{
    if (length == 0)
        return 255;
    // A marker byte and an 8-byte time fill bytes 0 to 8, so the real ID is at byte 9 and the
    // packet needs at least 10 bytes. A shorter packet that starts with the marker is reported as
    // the marker itself.
    if (data[0] == kIdTimestamp && length >= 10)
        return data[9];
    return data[0];
}

// Builds the layout ExecuteCallPacket reads back: an optional marker and time, the call ID, the
// name, the parameter length in bits, then the parameter bits. The time has to come first, because
// PacketMessageID looks for the call ID right behind it. Without parameters the length is written
// as 0, so the reader still finds the field.
void WriteCallPacket(BitStream& out, const char* name, const BitStream* parameters, const uint64_t* timestamp)
{
    if (timestamp != nullptr)
    {
        out.WriteUInt8(kIdTimestamp);
        out.WriteUInt64(*timestamp);
    }
    out.WriteUInt8(kIdCall);
    out.WriteText(name, kMaxFunctionName);
    // The length is in bits, not bytes, so a stream that ends inside a byte is restored exactly.
    out.WriteUInt32(parameters != nullptr ? static_cast<uint32_t>(parameters->GetNumberOfBitsUsed()) : 0);
    if (parameters != nullptr)
        out.WriteStream(*parameters);
}

namespace
{
// Handshake messages travel on channel 0 behind a zero byte, which no
// message ID uses.
enum HandshakeKind : uint8_t
{
    kHello = 1,
    kAccept = 2,
    kRefuse = 3,
};
constexpr int kEnetChannels = kOrderingChannels;
// Travels as ENet's disconnect data. OnDisconnectLocked compares it to tell a deliberate close
// from a lost connection, so both ends must use the same value.
constexpr enet_uint32 kGracefulData = 0x5644; // a disconnect the remote asked for
constexpr int kSpareSlots = 2;                // room to refuse when full
// Incoming connections that have not said hello yet hold slots of their own:
// at most kPendingSlots at once (the transport keeps twice that free for
// them, as a dropped one reconnecting holds a slot while it does), at most
// kMaxPendingPerAddress from one IPv4 address, each for kHandshakeDeadlineMs.
// A newcomer past either bound drops the oldest such connection, so peers
// that never say hello cannot keep out one that does at once.
constexpr int kPendingSlots = 4;
constexpr int kMaxPendingPerAddress = 2;
constexpr unsigned kHandshakeDeadlineMs = 3000;
constexpr uint8_t kPingMagic[4] = {0xFF, 'V', 'P', 'G'};
// The marker, a kind byte (0 ping, 1 pong) and an 8-byte time make 13 bytes. Intercept requires
// exactly this size, so a change here stops peers with the old size from answering.
constexpr size_t kPingDatagram = 4 + 1 + 8;
constexpr size_t kPooledPacketBytes = 256;
// What one peer may make this one hold: a message, the fragments waiting
// for assembly, and the delivered packets the owner has not taken yet.
constexpr size_t kMaxPacketBytes = 256 * 1024;
constexpr size_t kMaxWaitingBytes = 4 * 1024 * 1024;
constexpr size_t kMaxQueuedBytes = 16 * 1024 * 1024;
constexpr size_t kMaxFreePackets = 256;

// Several peers in one process share the ENet library, so it is initialized once and shut down at
// process exit rather than when a peer goes away.
void EnsureEnet()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       if (enet_initialize() == 0)
                           std::atexit(enet_deinitialize);
                   });
}

// ENet also keeps the host in network byte order and the port in host order, so the fields carry
// over unchanged. The index is the peer's slot in the host, or 0xFFFF for a sender without one.
SystemAddress FromEnet(const ENetAddress& a, uint16_t index)
{
    SystemAddress s;
    s.binaryAddress = a.host;
    s.port = a.port;
    s.systemIndex = index;
    return s;
}

bool ConstantTimeEquals(const std::string& a, const std::string& b)
{
    // Every byte of the longer text is looked at whatever the contents.
    size_t n = std::max(a.size(), b.size());
    // The length difference has to be recorded up front, because the loop pads the shorter text
    // with zeros. "a" and "a" followed by a zero byte differ in no padded position and are told
    // apart by this flag alone.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (size_t i = 0; i < n; ++i)
    {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

// Times in pings and behind timestamp markers are big-endian on the wire. memcpy is used because
// the time starts at an odd offset, such as byte 1 of a packet, where a direct 64-bit load could
// be misaligned.
uint64_t ReadBE64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

void WriteBE64(uint8_t* p, uint64_t v)
{
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// One remote end, owned by m_Connections, with the ENet peer's data pointer leading back to it.
// The two links must be cut together: a slot that kept the pointer would hand a dead record to
// whoever uses the slot next. A null peer marks the record for RemoveClosedLocked.
struct Connection
{
    ENetPeer* peer = nullptr;
    SystemAddress address;
    PeerGuid guid;
    bool outgoing = false;
    bool accepted = false;
    // On the outgoing side this records that the owner has already been told why, so the
    // disconnect that follows is not also reported as a failed attempt.
    bool refused = false;
    // Set once this end has begun to close or the link has gone. Messages from the remote are then
    // ignored, sends skip the connection, and its disconnect is not reported to the owner.
    bool closing = false;
    // Added to a remote timestamp to give local time. It is taken when the handshake message
    // arrives, so it includes that message's travel time.
    int64_t clockOffset = 0; // local minus remote
    uint64_t startedMs = 0;
    std::string password; // outgoing: sent in the hello
};

class RakPeer;
// ENet's intercept callback receives the host but not the peer object that owns it. The thread
// that calls enet_host_service names its peer here for the duration. Being thread-local, it lets
// several peers be serviced on different threads at once.
thread_local RakPeer* tServicing = nullptr;

// Methods ending in Locked expect m_Mutex to be held. The mutex is not recursive, so they must not
// call the public methods that take it. Packets go from ENet to m_Queue under the lock, then in
// one swap to m_Taken, from which the owning thread hands them out without locking. Plugins and
// registered functions run on the owning thread with the lock released, so they may send.
class RakPeer final : public RakPeerInterface
{
public:
    RakPeer()
    {
        std::random_device rd;
        uint64_t g = (static_cast<uint64_t>(rd()) << 32) ^ rd();
        // The all-ones value means unassigned, so if it is drawn, 1 takes its place.
        m_Guid.g = g == ~0ull ? 1 : g;
        m_Guid.systemIndex = 0;
    }
    ~RakPeer() override
    {
        // Returns at once if the peer is not active. Packets given back after an earlier Shutdown
        // can still be on the owner's list, which is why the lists are freed again below.
        Shutdown(0);
        for (Packet* p : m_FreePackets)
            std::free(p);
        for (Packet* p : m_Released)
            std::free(p);
    }

    bool Startup(unsigned short maxConnections, int threadSleepMs, unsigned short port, int) override
    {
        if (IsActive())
            return false;
        EnsureEnet();
        ENetAddress address;
        address.host = ENET_HOST_ANY;
        address.port = port;
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The host gets more slots than the owner asked for, so that ENet still admits a newcomer
        // and the handshake can refuse it with a reason. For 16 connections that is 16 + 2 + 2 * 4
        // = 26 slots. The real limit is enforced against the accepted count.
        m_Host = enet_host_create(&address, static_cast<size_t>(maxConnections) + kSpareSlots + 2 * kPendingSlots,
                                  kEnetChannels, 0, 0);
        if (m_Host == nullptr)
            return false;
        // Must be in place before the host is first serviced, or unconnected pings would go to
        // ENet's own parser.
        m_Host->intercept = &RakPeer::Intercept;
        m_Host->maximumPacketSize = kMaxPacketBytes;
        m_Host->maximumWaitingData = kMaxWaitingBytes;
        m_MaxConnections = maxConnections;
        // At least 1: a zero timeout would make the thread's poll spin, and a negative one would
        // make it wait without limit.
        m_SleepMs = std::max(threadSleepMs, 1);
        m_WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        m_Quit = false;
        m_Active = true;
        // Started last, since ThreadMain copies the wake descriptor and tests the quit flag right
        // away. An earlier Shutdown leaves that flag true, so it has to be reset first.
        m_Thread = std::thread([this] { ThreadMain(); });
        return true;
    }

    // Starts the attempt and returns. True means the outcome will arrive as a packet: accepted,
    // failed, a refusal code or already connected. False means nothing was started and no packet
    // will follow.
    bool Connect(const char* host, unsigned short port, const char* password, int passwordLength, int attempts,
                 int intervalMs, int) override
    {
        SystemAddress target = SystemAddress::Make(host, port);
        if (!IsActive() || !target.IsAssigned() || passwordLength < 0 ||
            static_cast<size_t>(passwordLength) > kMaxPasswordLength)
            return false;
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Matches any live record for the address, including an attempt still in progress, so a
        // repeated Connect is answered with a packet and does not use a second slot.
        if (FindLocked(target) != nullptr)
        {
            QueueLocked(kIdAlreadyConnected, target, kUnassignedPeerGuid, nullptr, 0);
            return true;
        }
        if (AcceptedCountLocked() >= m_MaxConnections)
            return false;
        ENetAddress address;
        address.host = target.binaryAddress;
        address.port = port;
        ENetPeer* peer = enet_host_connect(m_Host, &address, kEnetChannels, 0);
        if (peer == nullptr)
            return false;
        // The attempts and their interval become one total time: 12 attempts of 500 ms give 6000
        // ms. Both factors are raised to at least 1 because ENet reads a zero timeout as its own
        // default.
        enet_uint32 giveUp = static_cast<enet_uint32>(std::max(attempts, 1) * std::max(intervalMs, 1));
        enet_peer_timeout(peer, 0, giveUp, giveUp);
        auto connection = std::make_unique<Connection>();
        connection->peer = peer;
        // The distance from the start of ENet's peer array is the slot number.
        connection->address = FromEnet(address, static_cast<uint16_t>(peer - m_Host->peers));
        connection->outgoing = true;
        connection->startedMs = GetTimeMS();
        if (password != nullptr)
            connection->password.assign(password, static_cast<size_t>(passwordLength));
        // The raw pointer stays valid when m_Connections grows, because the vector moves the
        // owning pointers and not the records themselves.
        peer->data = connection.get();
        m_Connections.push_back(std::move(connection));
        // Sends the connect request now instead of leaving it for the next service pass.
        enet_host_flush(m_Host);
        Wake();
        return true;
    }

    // Waits up to blockMs for the remote ends to confirm. With 0 the wait loop does not run and
    // the disconnects go out through the flush alone. Queued packets not yet handed out are freed,
    // while those the owner already holds remain the owner's to give back.
    void Shutdown(unsigned blockMs, unsigned char = 0, PacketPriority = kLowPriority) override
    {
        if (!m_Active)
            return;
        m_Quit = true;
        Wake();
        // The thread has to be joined before the mutex is taken: it locks the same mutex on its
        // way round the loop, so joining under the lock would deadlock.
        if (m_Thread.joinable())
            m_Thread.join();
        std::lock_guard<std::mutex> lock(m_Mutex);
        bool anyConnected = false;
        for (auto& c : m_Connections)
        {
            if (c->peer != nullptr)
            {
                enet_peer_disconnect(c->peer, kGracefulData);
                anyConnected = true;
            }
        }
        enet_host_flush(m_Host);
        uint64_t deadline = GetTimeMS() + blockMs;
        ENetEvent event;
        tServicing = this;
        while (anyConnected && GetTimeMS() < deadline)
        {
            int r = enet_host_service(m_Host, &event, 1);
            if (r < 0)
                break;
            // A received packet belongs to the caller of enet_host_service, so messages that still
            // arrive while closing have to be destroyed here.
            if (r > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            anyConnected = false;
            // Checks the slots rather than the records, so the wait also covers peers that were
            // already disconnecting before Shutdown.
            for (size_t i = 0; i < m_Host->peerCount; ++i)
                anyConnected |= m_Host->peers[i].state != ENET_PEER_STATE_DISCONNECTED;
        }
        tServicing = nullptr;
        m_Connections.clear();
        enet_host_destroy(m_Host);
        m_Host = nullptr;
        close(m_WakeFd);
        m_WakeFd = -1;
        for (std::deque<Packet*>* queue : {&m_Queue, &m_Taken})
        {
            for (Packet* p : *queue)
                std::free(p);
            queue->clear();
        }
        m_QueuedBytes = 0;
        m_HandedOutBytes = 0;
        for (Packet* p : m_FreePackets)
            std::free(p);
        m_FreePackets.clear();
        for (Packet* p : m_Released)
            std::free(p);
        m_Released.clear();
        // Cleared last, when host, descriptor and queues are gone, so Startup refuses to run until
        // everything has been released.
        m_Active = false;
    }

    bool IsActive() const override { return m_Active; }

    bool IsConnected(const SystemAddress& address, bool includeInProgress, bool includeDisconnecting) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const Connection* c = FindLocked(address);
        if (c == nullptr)
            return false;
        // Tested before accepted, because a connection that was accepted keeps that flag while it
        // closes.
        if (c->closing)
            return includeDisconnecting;
        return c->accepted || includeInProgress;
    }

    void CloseConnection(const SystemAddress& address, bool notify, unsigned char, PacketPriority) override
    {
        if (!IsActive())
            return;
        std::lock_guard<std::mutex> lock(m_Mutex);
        Connection* c = FindLocked(address);
        if (c == nullptr)
            return;
        if (notify)
        {
            // For an established connection the record stays until ENet reports the disconnect.
            // The flag makes OnDisconnectLocked drop it silently, so the owner gets no packet for
            // a close it asked for itself.
            c->closing = true;
            enet_peer_disconnect(c->peer, kGracefulData);
            enet_host_flush(m_Host);
        }
        else
        {
            // Frees the slot without telling the remote, which finds out through its own timeout
            // and reports a lost connection. The record is deleted by the next call, so c must not
            // be used after it.
            enet_peer_reset(c->peer);
            RemoveLocked(c);
        }
    }

    int NumberOfConnections() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return AcceptedCountLocked();
    }

    int GetMaximumNumberOfPeers() const override { return m_MaxConnections; }

    bool Send(const BitStream& stream, PacketPriority priority, PacketReliability reliability, char channel,
              const SystemAddress& address, bool broadcast) override
    {
        return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, channel, address,
                    broadcast);
    }

    // True means ENet took the message for at least one recipient, not that it arrived. It leaves
    // with the next flush or service pass.
    bool Send(const uint8_t* data, size_t length, PacketPriority, PacketReliability reliability, char channel,
              const SystemAddress& address, bool broadcast) override
    {
        // An empty message, or one whose first byte is the handshake's
        // marker, is never sent.
        if (!IsActive() || length == 0 || data[0] == 0 || channel < 0 || channel >= kOrderingChannels)
            return false;
        // ENet has one reliable mode, ordered within a channel, so kReliable and kReliableOrdered
        // behave alike. With no flags ENet sends unreliably but still discards late messages,
        // which matches kUnreliableSequenced.
        enet_uint32 flags = reliability == kUnreliableSequenced ? 0 : ENET_PACKET_FLAG_RELIABLE;
        std::lock_guard<std::mutex> lock(m_Mutex);
        bool sent = false;
        if (broadcast)
        {
            for (auto& c : m_Connections)
            {
                // In a broadcast the address names the one recipient to leave out, typically the
                // sender of a message being passed on. An unassigned address leaves out nobody.
                if (!c->accepted || c->closing || c->address == address)
                    continue;
                sent |= SendLocked(*c, data, length, flags, static_cast<enet_uint8>(channel));
            }
        }
        else
        {
            Connection* c = FindLocked(address);
            if (c != nullptr && c->accepted && !c->closing)
                sent = SendLocked(*c, data, length, flags, static_cast<enet_uint8>(channel));
        }
        return sent;
    }

    void FlushSends() override
    {
        // Only the owner sets the flag, and the thread clears it only after
        // servicing sent what was queued: a clear flag needs no lock.
        if (!IsActive() || !m_Unflushed.load(std::memory_order_relaxed))
            return;
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Host != nullptr && m_Unflushed)
            enet_host_flush(m_Host);
        m_Unflushed = false;
    }

    PeerStatistics GetStatistics() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        PeerStatistics s = m_Statistics;
        if (m_Host != nullptr)
        {
            s.datagramBytesSent = m_Host->totalSentData;
            s.datagramBytesReceived = m_Host->totalReceivedData;
        }
        clockid_t clock;
        timespec cpu;
        // The thread's CPU clock can be queried only while the thread exists. The cast is needed
        // because native_handle is not a const method.
        if (m_Thread.joinable() &&
            pthread_getcpuclockid(const_cast<std::thread&>(m_Thread).native_handle(), &clock) == 0 &&
            clock_gettime(clock, &cpu) == 0)
            s.threadCpuNs = static_cast<uint64_t>(cpu.tv_sec) * 1000000000ull + static_cast<uint64_t>(cpu.tv_nsec);
        return s;
    }

    Packet* Receive() override { return Next(true); }
    Packet* ReceiveIgnoreRPC() override { return Next(false); }
    // A small packet waits on the owner's own list until the next Receive
    // takes the lock anyway: one lock per packet instead of two.
    void DeallocatePacket(Packet* packet) override
    {
        if (packet == nullptr)
            return;
        // Only blocks of up to 256 data bytes are kept, since QueueLocked gives every block at
        // least that much room and can refill it with any small message. The count limit keeps an
        // owner that returns many packets without receiving from piling up memory.
        if (packet->length <= kPooledPacketBytes && m_Released.size() < kMaxFreePackets)
            m_Released.push_back(packet);
        else
            std::free(packet);
    }

    SystemAddress GetInternalID() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Host == nullptr)
            return kUnassignedSystemAddress;
        SystemAddress own = FromEnet(m_Host->address, 0);
        // A host bound to every interface has no single address of its own, so loopback is given
        // with the real port.
        if (own.binaryAddress == ENET_HOST_ANY)
            own.binaryAddress = htonl(INADDR_LOOPBACK);
        return own;
    }

    PeerGuid GetGuid() const override { return m_Guid; }

    PeerGuid GetGuidFromSystemAddress(const SystemAddress& address) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const Connection* c = FindLocked(address);
        return c != nullptr ? c->guid : kUnassignedPeerGuid;
    }

    // Compared when a hello arrives, so a change affects later handshakes and leaves accepted
    // connections alone. A null or empty password means a remote must send an empty one.
    void SetIncomingPassword(const char* password, int length) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (password == nullptr || length <= 0)
            m_Password.clear();
        else
            m_Password.assign(password, std::min(static_cast<size_t>(length), kMaxPasswordLength));
    }

    std::string GetIncomingPassword() const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Password;
    }

    void DisableSecurity() override {}
    void SetOccasionalPing(bool on) override { m_OccasionalPing = on; }

    bool Ping(const char* host, unsigned short port) override
    {
        SystemAddress target = SystemAddress::Make(host, port);
        if (!IsActive() || !target.IsAssigned())
            return false;
        uint8_t datagram[kPingDatagram];
        std::memcpy(datagram, kPingMagic, 4);
        datagram[4] = 0;
        // The sender's own clock is sent and comes back unchanged in the pong, so the round trip
        // can be worked out without comparing two machines' clocks.
        WriteBE64(datagram + 5, GetTimeMS());
        std::lock_guard<std::mutex> lock(m_Mutex);
        return SendRawLocked(target, datagram, sizeof(datagram));
    }

    void AttachPlugin(PluginInterface* plugin) override
    {
        if (plugin == nullptr || std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end())
            return;
        m_Plugins.push_back(plugin);
        plugin->OnAttach(this);
    }

    void DetachPlugin(PluginInterface* plugin) override
    {
        auto it = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
        if (it == m_Plugins.end())
            return;
        m_Plugins.erase(it);
        plugin->OnDetach();
    }

    void RegisterFunction(const char* name, CallFunction function, void* userData) override
    {
        // Longer names are ignored because ExecuteCallPacket reads names with the same limit.
        // Registering a name again replaces its function.
        if (name == nullptr || std::strlen(name) > kMaxFunctionName)
            return;
        m_Functions[name] = {function, userData};
    }

    bool Call(const char* name, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
              char channel, const SystemAddress& address, bool broadcast, const uint64_t* timestamp) override
    {
        m_CallStream.Reset();
        WriteCallPacket(m_CallStream, name, parameters, timestamp);
        return Send(m_CallStream, priority, reliability, channel, address, broadcast);
    }

    bool CallRelayed(const char* name, const BitStream* parameters, PacketPriority priority,
                     PacketReliability reliability, char channel, const SystemAddress& address,
                     const SystemAddress& destination, const uint64_t* timestamp) override
    {
        // The relay header and destination go in front of an ordinary call packet, so the
        // intermediate peer can read where it is bound without parsing the call. The message
        // itself is sent to address, not to destination.
        m_CallStream.Reset();
        m_CallStream.WriteUInt8(kIdRelayHeader);
        m_CallStream.WriteAddress(destination.binaryAddress, destination.port);
        WriteCallPacket(m_CallStream, name, parameters, timestamp);
        return Send(m_CallStream, priority, reliability, channel, address, false);
    }

    // Returns null when the function ran, otherwise an error text. The text for an unregistered
    // function lives in m_Error and holds until the next such error. Everything is checked before
    // the function is looked up, so a malformed packet calls nothing.
    const char* ExecuteCallPacket(const uint8_t* data, size_t length, const SystemAddress& sender) override
    {
        m_ExecStream.Load(data, length);
        uint8_t id = 0;
        uint64_t timestamp = 0;
        if (!m_ExecStream.ReadUInt8(id))
            return "Call packet is empty";
        if (id == kIdTimestamp && (!m_ExecStream.ReadUInt64(timestamp) || !m_ExecStream.ReadUInt8(id)))
            return "Call packet is malformed";
        std::string name;
        uint32_t bits = 0;
        // The declared length is compared with what the packet really holds before the buffer is
        // sized from it, so a small packet cannot ask for a large allocation.
        if (id != kIdCall || !m_ExecStream.ReadText(name, kMaxFunctionName) || !m_ExecStream.ReadUInt32(bits) ||
            bits > m_ExecStream.GetBitsLeft())
            return "Call packet is malformed";
        auto it = m_Functions.find(name);
        if (it == m_Functions.end())
        {
            // The name comes from the remote, so bytes outside printable ASCII are replaced before
            // it goes into a message that may be logged or shown.
            for (char& ch : name)
                ch = (ch < 0x20 || ch > 0x7E) ? '?' : ch;
            m_Error = "Call to the unregistered function '" + name + "' was dropped";
            return m_Error.c_str();
        }
        // Rounded up to whole bytes: 13 bits need 2 bytes.
        m_ExecParameters.resize((bits + 7) / 8);
        m_ExecStream.ReadStreamBits(m_ExecParameters.data(), bits);
        // A copy: the called function may run calls of its own.
        std::vector<uint8_t> input = m_ExecParameters;
        CallParameters call;
        call.input = input.data();
        call.numberOfBitsOfData = bits;
        call.sender = sender;
        call.remoteTimestamp = timestamp;
        // Points at the map's own key. Map entries stay where they are when others are added, so
        // the called function may register more functions.
        call.functionName = it->first.c_str();
        call.recipient = this;
        call.userData = it->second.userData;
        it->second.function(&call);
        return nullptr;
    }

private:
    struct Registered
    {
        CallFunction function;
        void* userData;
    };

    void Wake()
    {
        if (m_WakeFd >= 0)
        {
            uint64_t one = 1;
            // The result can be ignored: if the counter is too full to take another 1, the
            // descriptor is already readable and the thread wakes anyway.
            ssize_t r = write(m_WakeFd, &one, sizeof(one));
            (void)r;
        }
    }

    // The owner's Receive services the socket itself while it polls; the
    // thread keeps retransmissions, acknowledgements and timeouts going when
    // the owner has not serviced for a sleep period (a level load, a stall).
    void ThreadMain()
    {
        pollfd wake;
        wake.fd = m_WakeFd;
        wake.events = POLLIN;
        while (!m_Quit)
        {
            wake.revents = 0;
            poll(&wake, 1, m_SleepMs);
            if (wake.revents != 0)
            {
                uint64_t drained;
                // Reading resets the counter. Otherwise the descriptor would stay readable and
                // each later poll would return at once.
                ssize_t r = read(m_WakeFd, &drained, sizeof(drained));
                (void)r;
            }
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Skips the pass when the owner's Receive serviced recently. With a 10 ms sleep and a
            // last pass 4 ms ago, the thread does nothing this time round.
            if (GetTimeMS() - m_LastServiceMs >= static_cast<uint64_t>(m_SleepMs))
                ServiceLocked();
        }
    }

    void ServiceLocked()
    {
        ENetEvent event;
        tServicing = this;
        m_LastServiceMs = GetTimeMS();
        m_Unflushed = false; // servicing sends what is queued
        // The zero timeout makes this a poll: it handles what is ready and returns without
        // waiting, which matters because the mutex is held throughout.
        while (enet_host_service(m_Host, &event, 0) > 0)
        {
            switch (event.type)
            {
                case ENET_EVENT_TYPE_CONNECT:
                    OnConnectLocked(event.peer);
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    OnReceiveLocked(event.peer, event.packet);
                    // QueueLocked has copied the contents by now, so ENet's packet is finished
                    // with on every path through the handler.
                    enet_packet_destroy(event.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    OnDisconnectLocked(event.peer, event.data);
                    break;
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
        tServicing = nullptr;
        // Incoming connections that never finish the handshake.
        uint64_t now = GetTimeMS();
        for (auto& c : m_Connections)
        {
            if (!c->outgoing && !c->accepted && !c->closing && now - c->startedMs > kHandshakeDeadlineMs)
            {
                enet_peer_disconnect_now(c->peer, 0);
                c->peer->data = nullptr;
                c->peer = nullptr;
            }
        }
        // Erasing waits until the loop above is done, because removing records from the vector
        // would invalidate its iteration.
        RemoveClosedLocked();
    }

    // Runs when ENet's own connection is up, before either side has accepted the other. The
    // outgoing end introduces itself with its identifier, clock and password. The incoming end
    // records the newcomer and waits for that hello, telling the owner nothing yet.
    void OnConnectLocked(ENetPeer* peer)
    {
        Connection* c = static_cast<Connection*>(peer->data);
        if (c != nullptr && c->outgoing)
        {
            BitStream hello;
            hello.WriteUInt8(0);
            hello.WriteUInt8(kHello);
            hello.WriteUInt64(m_Guid.g);
            hello.WriteUInt64(GetTimeMS());
            hello.WriteText(c->password, kMaxPasswordLength);
            SendLocked(*c, hello.GetData(), hello.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE, 0);
            return;
        }
        auto connection = std::make_unique<Connection>();
        connection->peer = peer;
        connection->address = FromEnet(peer->address, static_cast<uint16_t>(peer - m_Host->peers));
        connection->startedMs = GetTimeMS();
        // A zero limit keeps ENet's default retry count. The other two values let a silent peer be
        // given up after 5 seconds at the earliest and 10 at the latest.
        enet_peer_timeout(peer, 0, 5000, 10000);
        peer->data = connection.get();
        // Copied out first, since the move below leaves connection empty.
        const uint32_t host = connection->address.binaryAddress;
        m_Connections.push_back(std::move(connection));
        // The newcomer is already counted, so a third waiting connection from one address pushes
        // out the first. The per-address bound goes first, so a crowded address gives up one of
        // its own before the overall bound can cost another address its place.
        if (PendingCountLocked(&host) > kMaxPendingPerAddress)
            DropOldestPendingLocked(&host);
        if (PendingCountLocked(nullptr) > kPendingSlots)
            DropOldestPendingLocked(nullptr);
    }

    static bool IsPending(const Connection& c) { return c.peer != nullptr && !c.outgoing && !c.accepted && !c.closing; }

    // Incoming connections without their hello yet, from the address or all.
    int PendingCountLocked(const uint32_t* host) const
    {
        int n = 0;
        for (auto& c : m_Connections)
            n += IsPending(*c) && (host == nullptr || c->address.binaryAddress == *host);
        return n;
    }

    void DropOldestPendingLocked(const uint32_t* host)
    {
        Connection* oldest = nullptr;
        for (auto& c : m_Connections)
            if (IsPending(*c) && (host == nullptr || c->address.binaryAddress == *host) &&
                (oldest == nullptr || c->startedMs < oldest->startedMs))
                oldest = c.get();
        if (oldest == nullptr)
            return;
        enet_peer_disconnect_now(oldest->peer, 0);
        oldest->peer->data = nullptr;
        oldest->peer = nullptr;
    }

    void OnReceiveLocked(ENetPeer* peer, ENetPacket* packet)
    {
        Connection* c = static_cast<Connection*>(peer->data);
        // No record means the slot was dropped on this side, and late messages for it are ignored.
        if (c == nullptr || c->closing || packet->dataLength == 0)
            return;
        if (packet->data[0] == 0)
        {
            OnHandshakeLocked(*c, packet->data, packet->dataLength);
            return;
        }
        if (!c->accepted)
            return; // nothing but the handshake before acceptance
        // The bound covers packets the owner has taken but not yet accounted for, not just
        // m_Queue. Past 16 MiB a message is counted and discarded even if it was sent reliably,
        // and the connection stays up.
        if (m_QueuedBytes + packet->dataLength > kMaxQueuedBytes)
        {
            ++m_Statistics.packetsDropped;
            return;
        }
        Packet* p = QueueLocked(packet->data[0], c->address, c->guid, packet->data + 1, packet->dataLength - 1);
        // Moves the sender's time onto the local clock. If the remote clock read 1000 when the
        // local one read 5000, the offset is 4000 and a stamp of 1200 becomes 5200. This can be
        // done after queueing because the lock is still held and the owner cannot have taken the
        // packet.
        if (p->data[0] == kIdTimestamp && p->length >= 9)
            WriteBE64(p->data + 1, ReadBE64(p->data + 1) + static_cast<uint64_t>(c->clockOffset));
    }

    // Each kind is accepted only from the right side and in the right state, so a repeated hello,
    // or an accept sent to the end that was called, has no effect. Truncated messages are ignored
    // too, and the connection goes on waiting.
    void OnHandshakeLocked(Connection& c, const uint8_t* data, size_t length)
    {
        BitStream in(data, length);
        uint8_t zero = 0, kind = 0;
        in.ReadUInt8(zero);
        if (!in.ReadUInt8(kind))
            return;
        uint64_t guid = 0, time = 0;
        if (kind == kHello && !c.outgoing && !c.accepted && !c.refused)
        {
            std::string password;
            if (!in.ReadUInt64(guid) || !in.ReadUInt64(time) || !in.ReadText(password, kMaxPasswordLength))
                return;
            uint8_t refusal = 0;
            // Capacity is checked before the password, so a full peer answers
            // kIdNoFreeIncomingConnections whatever password was sent.
            if (AcceptedCountLocked() >= m_MaxConnections)
                refusal = kIdNoFreeIncomingConnections;
            else if (!ConstantTimeEquals(password, m_Password))
                refusal = kIdInvalidPassword;
            if (refusal != 0)
            {
                uint8_t refuse[3] = {0, kRefuse, refusal};
                SendLocked(c, refuse, sizeof(refuse), ENET_PACKET_FLAG_RELIABLE, 0);
                c.refused = true;
                c.closing = true;
                // Waits for the queued refusal to be delivered. A plain enet_peer_disconnect would
                // discard it, and the remote would see a failed attempt without a reason.
                enet_peer_disconnect_later(c.peer, 0);
                return;
            }
            AcceptLocked(c, guid, time);
            BitStream accept;
            accept.WriteUInt8(0);
            accept.WriteUInt8(kAccept);
            accept.WriteUInt64(m_Guid.g);
            accept.WriteUInt64(GetTimeMS());
            SendLocked(c, accept.GetData(), accept.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE, 0);
            QueueLocked(kIdNewIncomingConnection, c.address, c.guid, nullptr, 0);
        }
        else if (kind == kAccept && c.outgoing && !c.accepted)
        {
            if (!in.ReadUInt64(guid) || !in.ReadUInt64(time))
                return;
            AcceptLocked(c, guid, time);
            // Replaces the connect time limit, which could be far too short or long for an
            // established connection, with the values incoming connections use.
            enet_peer_timeout(c.peer, 0, 5000, 10000);
            QueueLocked(kIdConnectionAccepted, c.address, c.guid, nullptr, 0);
        }
        else if (kind == kRefuse && c.outgoing && !c.accepted)
        {
            uint8_t code = 0;
            if (!in.ReadUInt8(code) ||
                (code != kIdNoFreeIncomingConnections && code != kIdInvalidPassword && code != kIdBanned))
                return;
            c.refused = true;
            QueueLocked(code, c.address, c.guid, nullptr, 0);
        }
    }

    void AcceptLocked(Connection& c, uint64_t guid, uint64_t remoteTime)
    {
        c.accepted = true;
        c.guid.g = guid;
        c.guid.systemIndex = c.address.systemIndex;
        c.clockOffset = static_cast<int64_t>(GetTimeMS() - remoteTime);
    }

    // Turns the end of a link into at most one packet. An accepted connection gives disconnected
    // or lost, depending on the remote's data. An outgoing attempt gives failed, unless a refusal
    // was already reported. An incoming one that was not accepted ends silently, as the owner
    // never heard of it.
    void OnDisconnectLocked(ENetPeer* peer, enet_uint32 data)
    {
        Connection* c = static_cast<Connection*>(peer->data);
        if (c == nullptr)
            return;
        if (!c->closing)
        {
            if (c->accepted)
                QueueLocked(data == kGracefulData ? kIdDisconnected : kIdConnectionLost, c->address, c->guid, nullptr,
                            0);
            else if (c->outgoing && !c->refused)
                QueueLocked(kIdConnectionAttemptFailed, c->address, c->guid, nullptr, 0);
        }
        peer->data = nullptr;
        c->peer = nullptr;
        c->closing = true;
    }

    void RemoveClosedLocked()
    {
        m_Connections.erase(std::remove_if(m_Connections.begin(), m_Connections.end(),
                                           [](const std::unique_ptr<Connection>& c) { return c->peer == nullptr; }),
                            m_Connections.end());
    }

    void RemoveLocked(Connection* c)
    {
        if (c->peer != nullptr)
            c->peer->data = nullptr;
        c->peer = nullptr;
        RemoveClosedLocked();
    }

    bool SendLocked(Connection& c, const uint8_t* data, size_t length, enet_uint32 flags, enet_uint8 channel)
    {
        if (c.peer == nullptr)
            return false;
        ENetPacket* packet = enet_packet_create(data, length, flags);
        if (packet == nullptr)
            return false;
        // On success ENet owns the packet and frees it after sending. On failure it still belongs
        // to the caller and has to be destroyed here.
        if (enet_peer_send(c.peer, channel, packet) != 0)
        {
            enet_packet_destroy(packet);
            return false;
        }
        ++m_Statistics.messagesSent;
        m_Unflushed = true;
        m_Statistics.payloadBytesSent += length;
        return true;
    }

    // Goes straight to the socket, past ENet's connections, for remote ends that have no slot. It
    // is sent once and is not retransmitted.
    bool SendRawLocked(const SystemAddress& to, const uint8_t* data, size_t length)
    {
        ENetAddress address;
        address.host = to.binaryAddress;
        address.port = to.port;
        ENetBuffer buffer;
        buffer.data = const_cast<uint8_t*>(data);
        buffer.dataLength = length;
        return enet_socket_send(m_Host->socket, &address, &buffer, 1) == static_cast<int>(length);
    }

    // Unconnected pings and pongs, seen before ENet parses a datagram.
    static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*)
    {
        // ENet calls this from enet_host_service, whose callers hold m_Mutex, so the Locked
        // methods below may be used. Returning 0 passes the datagram on to ENet, and 1 marks it as
        // handled.
        RakPeer* self = tServicing;
        if (self == nullptr || host->receivedDataLength != kPingDatagram ||
            std::memcmp(host->receivedData, kPingMagic, 4) != 0)
            return 0;
        SystemAddress from = FromEnet(host->receivedAddress, 0xFFFF);
        const uint8_t* d = host->receivedData;
        if (d[4] == 0)
        {
            uint8_t pong[kPingDatagram];
            std::memcpy(pong, d, kPingDatagram);
            pong[4] = 1;
            self->SendRawLocked(from, pong, sizeof(pong));
        }
        else if (d[4] == 1)
        {
            // The owner receives 9 bytes: the pong ID and the echoed time, still big-endian.
            self->QueueLocked(kIdPong, from, kUnassignedPeerGuid, d + 5, 8);
        }
        return 1;
    }

    // Copies the message into one block, the record first and its bytes right behind, so a single
    // free releases both. The ID is separate from the rest so that events without a payload can be
    // queued the same way.
    Packet* QueueLocked(uint8_t id, const SystemAddress& from, const PeerGuid& guid, const uint8_t* rest,
                        size_t restLength)
    {
        size_t length = 1 + restLength;
        Packet* p = nullptr;
        if (length <= kPooledPacketBytes && !m_FreePackets.empty())
        {
            p = m_FreePackets.back();
            m_FreePackets.pop_back();
        }
        else
            p = static_cast<Packet*>(std::malloc(sizeof(Packet) + std::max(length, kPooledPacketBytes)));
        // A reused block still holds the previous packet's fields, so the record is constructed
        // afresh.
        new (p) Packet();
        p->data = reinterpret_cast<uint8_t*>(p + 1);
        p->data[0] = id;
        if (restLength != 0)
            std::memcpy(p->data + 1, rest, restLength);
        p->length = static_cast<uint32_t>(length);
        p->bitSize = p->length * 8;
        p->systemAddress = from;
        p->guid = guid;
        m_QueuedBytes += length;
        m_Queue.push_back(p);
        return p;
    }

    // Small packets go back to a bounded free list: most messages are small
    // and arrive every frame.
    void TakeReleasedLocked()
    {
        for (Packet* packet : m_Released)
        {
            if (m_FreePackets.size() < kMaxFreePackets)
                m_FreePackets.push_back(packet);
            else
                std::free(packet);
        }
        m_Released.clear();
    }

    // Delivers the next packet that no plugin consumed. With runCalls, call packets are executed
    // here and the loop goes on; without it they are returned like other packets. Null means
    // nothing is waiting after the socket has been serviced.
    Packet* Next(bool runCalls)
    {
        for (;;)
        {
            // The whole queue is taken under one lock; the packets handed
            // out since count against the bound until the next lock.
            if (m_Taken.empty())
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                TakeReleasedLocked();
                // m_Taken is empty here, so every packet of the last batch has been handed out and
                // its bytes can leave the count together. Three packets of 100 bytes thus count as
                // 300 until the last one has gone.
                m_QueuedBytes -= m_HandedOutBytes;
                m_HandedOutBytes = 0;
                // The socket is read here only when nothing is waiting, so the backlog is
                // delivered before more is taken in.
                if (m_Queue.empty() && m_Host != nullptr)
                    ServiceLocked();
                if (m_Queue.empty())
                    return nullptr;
                m_Taken.swap(m_Queue);
            }
            Packet* p = m_Taken.front();
            m_Taken.pop_front();
            m_HandedOutBytes += p->length;
            bool consumed = false;
            // The first plugin that consumes the packet ends the walk, so the order of attachment
            // matters. Using an index keeps the loop valid if a plugin attaches another and the
            // vector moves.
            for (size_t i = 0; i < m_Plugins.size() && !consumed; ++i)
                consumed = m_Plugins[i]->OnReceive(p);
            if (!consumed && runCalls && PacketMessageID(p->data, p->length) == kIdCall)
            {
                // The error text is not used, so a malformed or unknown call is dropped and
                // receiving goes on.
                ExecuteCallPacket(p->data, p->length, p->systemAddress);
                consumed = true;
            }
            if (!consumed)
                return p;
            DeallocatePacket(p);
        }
    }

    // Skips records whose peer is gone, which can remain in the list until the end of a service
    // pass. The pointer is good only while the lock is held.
    Connection* FindLocked(const SystemAddress& address) const
    {
        for (auto& c : m_Connections)
        {
            if (c->peer != nullptr && c->address == address)
                return c.get();
        }
        return nullptr;
    }

    // Counts neither waiting nor closing connections, so a slot becomes available to newcomers as
    // soon as a close begins.
    int AcceptedCountLocked() const
    {
        int n = 0;
        for (auto& c : m_Connections)
            n += c->peer != nullptr && c->accepted && !c->closing;
        return n;
    }

    mutable std::mutex m_Mutex;
    ENetHost* m_Host = nullptr;
    std::vector<std::unique_ptr<Connection>> m_Connections;
    std::deque<Packet*> m_Queue;
    // Spare blocks for QueueLocked, guarded by the mutex. m_Released is the owner's counterpart,
    // and TakeReleasedLocked moves blocks from there to here.
    std::vector<Packet*> m_FreePackets;
    // Bytes in m_Queue, in m_Taken and handed out since the last swap. It changes under the lock
    // alone, which is why the owner gathers its share in m_HandedOutBytes first.
    size_t m_QueuedBytes = 0;
    std::string m_Password;
    std::thread m_Thread;
    // Atomic because the thread tests it without the lock.
    std::atomic<bool> m_Quit{false};
    std::atomic<bool> m_Active{false};
    int m_WakeFd = -1;
    int m_SleepMs = 1;
    int m_MaxConnections = 0;
    bool m_OccasionalPing = false;
    PeerStatistics m_Statistics;
    std::atomic<bool> m_Unflushed{false};
    uint64_t m_LastServiceMs = 0;
    PeerGuid m_Guid;
    // Owning thread only.
    std::deque<Packet*> m_Taken;
    size_t m_HandedOutBytes = 0;
    std::vector<Packet*> m_Released;
    std::vector<PluginInterface*> m_Plugins;
    std::map<std::string, Registered> m_Functions;
    BitStream m_CallStream;
    // Separate from m_CallStream, so a function run by ExecuteCallPacket can make calls without
    // overwriting the packet being read.
    BitStream m_ExecStream;
    std::vector<uint8_t> m_ExecParameters;
    std::string m_Error;
};
} // namespace

RakPeerInterface* CreatePeer()
{
    return new RakPeer();
}

void DestroyPeer(RakPeerInterface* peer)
{
    delete peer;
}
} // namespace raknet
