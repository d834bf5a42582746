#pragma once
// The transport peer: connections to other peers over UDP with reliable,
// ordered channels, a password handshake, named calls and plugins.
//
// A started peer runs a network thread of its own; the peer's operations are
// for one owning thread (the caller's main thread) and may be called while
// the network thread runs. The owner's Receive services the socket itself
// when nothing is queued; the thread services it when the owner has not for
// a sleep period, so retransmissions and time-outs go on while the owner is
// busy. Packets queue until Receive takes them; the caller gives each one
// back with DeallocatePacket. Plugins are told about every received packet
// inside Receive, on the owning thread.
//
// The handshake: a connecting peer sends its password and identifier; the
// accepting peer compares the password in constant time and either accepts
// (both ends then see 14 / 17) or refuses with 23 (wrong password) or 18 (no
// free connection). Nothing else a peer sends is delivered before that.
// A timestamp marker (27) at the start of a packet carries the sender's
// clock; the receiving peer rewrites it to its own clock before delivery.
#include "Platform/raknet/BitStream.h"
#include "Platform/raknet/RakNetTypes.h"

#include <cstdint>
#include <string>

namespace raknet
{
class RakPeerInterface;

// What a called function gets.
struct CallParameters
{
    const uint8_t* input = nullptr; // the parameter bytes
    uint32_t numberOfBitsOfData = 0;
    SystemAddress sender;
    uint64_t remoteTimestamp = 0; // local milliseconds; 0 when the call carried none
    const char* functionName = "";
    RakPeerInterface* recipient = nullptr;
    void* userData = nullptr;
};
typedef void (*CallFunction)(CallParameters* parameters);

class PluginInterface
{
public:
    virtual ~PluginInterface() = default;
    virtual void OnAttach(RakPeerInterface* peer) { m_Peer = peer; }
    virtual void OnDetach() { m_Peer = nullptr; }
    // True: the plugin consumed the packet (it is given back, not delivered).
    virtual bool OnReceive(Packet* packet) = 0;
    RakPeerInterface* GetPeer() const { return m_Peer; }

protected:
    RakPeerInterface* m_Peer = nullptr;
};

// Counts since start-up: what the peer sent and received, and the network
// thread's own CPU time.
struct PeerStatistics
{
    uint64_t messagesSent = 0;
    uint64_t payloadBytesSent = 0;
    uint64_t datagramBytesSent = 0; // on the wire, headers and acknowledgements included
    uint64_t datagramBytesReceived = 0;
    uint64_t threadCpuNs = 0;
    uint64_t packetsDropped = 0; // delivered while the owner's queue was full
};

class RakPeerInterface
{
public:
    virtual ~RakPeerInterface() = default;

    // Binds the socket (port 0: any) and starts the network thread.
    // threadSleepMs bounds how long the thread waits when nothing arrives.
    virtual bool Startup(unsigned short maxConnections, int threadSleepMs, unsigned short port,
                         int threadPriority = 0) = 0;
    // Starts a connection attempt; false when the peer is not started, the
    // address does not parse or no slot is free. 16 arrives when the address
    // is already connected. The attempt gives up after attempts x interval.
    virtual bool Connect(const char* host, unsigned short port, const char* password, int passwordLength,
                         int attempts = 12, int intervalMs = 500, int timeoutMs = 0) = 0;
    // Notifies every connection, waits up to blockMs for them to go, stops
    // the thread and closes the socket. Queued packets are dropped.
    virtual void Shutdown(unsigned blockMs, unsigned char channel = 0, PacketPriority priority = kLowPriority) = 0;
    virtual bool IsActive() const = 0;
    virtual bool IsConnected(const SystemAddress& address, bool includeInProgress = false,
                             bool includeDisconnecting = false) const = 0;
    virtual void CloseConnection(const SystemAddress& address, bool notify, unsigned char channel = 0,
                                 PacketPriority priority = kLowPriority) = 0;
    virtual int NumberOfConnections() const = 0;
    virtual int GetMaximumNumberOfPeers() const = 0;

    // Sends queue until FlushSends, or until the network thread's next turn
    // (at most its sleep time): a burst of sends leaves in few datagrams.
    virtual void FlushSends() = 0;
    virtual bool Send(const BitStream& stream, PacketPriority priority, PacketReliability reliability, char channel,
                      const SystemAddress& address, bool broadcast) = 0;
    virtual bool Send(const uint8_t* data, size_t length, PacketPriority priority, PacketReliability reliability,
                      char channel, const SystemAddress& address, bool broadcast) = 0;
    // The next packet, executing call packets itself; null when none.
    virtual Packet* Receive() = 0;
    // The next packet, call packets (11, or 27 then 11) included.
    virtual Packet* ReceiveIgnoreRPC() = 0;
    virtual void DeallocatePacket(Packet* packet) = 0;

    virtual PeerStatistics GetStatistics() const = 0;
    virtual SystemAddress GetInternalID() const = 0;
    virtual PeerGuid GetGuid() const = 0;
    // The identifier of a connected peer, unassigned when none.
    virtual PeerGuid GetGuidFromSystemAddress(const SystemAddress& address) const = 0;
    virtual void SetIncomingPassword(const char* password, int length) = 0;
    virtual std::string GetIncomingPassword() const = 0;
    virtual void DisableSecurity() = 0;
    virtual void SetOccasionalPing(bool on) = 0;
    // An unconnected ping; an answering peer's pong arrives as 28.
    virtual bool Ping(const char* host, unsigned short port) = 0;

    virtual void AttachPlugin(PluginInterface* plugin) = 0;
    virtual void DetachPlugin(PluginInterface* plugin) = 0;

    // Calls by name. A name is at most kMaxFunctionName bytes.
    virtual void RegisterFunction(const char* name, CallFunction function, void* userData) = 0;
    virtual bool Call(const char* name, const BitStream* parameters, PacketPriority priority,
                      PacketReliability reliability, char channel, const SystemAddress& address, bool broadcast,
                      const uint64_t* timestamp) = 0;
    // The call for destination, sent to the relay at address behind the relay
    // header (134, the destination's complemented IPv4 and port).
    virtual bool CallRelayed(const char* name, const BitStream* parameters, PacketPriority priority,
                             PacketReliability reliability, char channel, const SystemAddress& address,
                             const SystemAddress& destination, const uint64_t* timestamp) = 0;
    // Runs one call packet; null on success, else what was wrong.
    virtual const char* ExecuteCallPacket(const uint8_t* data, size_t length, const SystemAddress& sender) = 0;
};

constexpr size_t kMaxFunctionName = 255;
constexpr size_t kMaxPasswordLength = 256;
constexpr uint8_t kIdRelayHeader = 134;

RakPeerInterface* CreatePeer();
void DestroyPeer(RakPeerInterface* peer);

// The call packet for name and parameters (optional timestamp first).
void WriteCallPacket(BitStream& out, const char* name, const BitStream* parameters, const uint64_t* timestamp);
} // namespace raknet
