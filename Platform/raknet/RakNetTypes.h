#pragma once
// The transport's plain types: message IDs, addresses and peer identifiers,
// packets, priorities and reliabilities, and its millisecond clock.
#include <cstddef>
#include <cstdint>
#include <string>

namespace raknet
{
// First byte of every packet the peer delivers.
enum MessageID : uint8_t
{
    kIdInternal = 1,
    kIdCall = 11,
    kIdConnectionAccepted = 14,
    kIdConnectionAttemptFailed = 15,
    kIdAlreadyConnected = 16,
    kIdNewIncomingConnection = 17,
    kIdNoFreeIncomingConnections = 18,
    kIdDisconnected = 19,
    kIdConnectionLost = 20,
    kIdKeyMismatch = 21,
    kIdBanned = 22,
    kIdInvalidPassword = 23,
    kIdModifiedPacket = 26,
    kIdTimestamp = 27,
    kIdPong = 28,
    kIdNatTargetNotConnected = 69,
    kIdNatIntroduction = 70, // facilitator -> both ends; the punchthrough plugin consumes it
    kIdNatTargetLost = 71,
    kIdNatRequest = 72, // client -> facilitator
    kIdNatAttemptFailed = 73,
    kIdNatPunchthroughSucceeded = 74,
    kIdDatabaseQuery = 75,
    kIdDatabaseUpdateRow = 76,
    kIdDatabaseRemoveRow = 77,
    kIdDatabaseQueryReply = 78,
    kIdDatabaseUnknownTable = 79,
    kIdDatabaseIncorrectPassword = 80,
    kIdNatTypeRequest = 107, // client -> tester; the detection plugin sends it
    kIdNatTypeResult = 108,
    kIdUserPacket = 127,
};

enum PacketPriority : int
{
    kHighPriority = 1,
    kMediumPriority = 2,
    kLowPriority = 3,
};

enum PacketReliability : int
{
    kUnreliableSequenced = 1,
    kReliable = 2,
    kReliableOrdered = 3,
};

// Ordering channels a send may name (0-31).
constexpr int kOrderingChannels = 32;

// IPv4 address in network byte order, port in host order. Two addresses are
// equal when address and port are; the index is the peer's slot.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;
    uint16_t systemIndex = 0xFFFF;

    bool IsAssigned() const { return !(binaryAddress == 0xFFFFFFFFu && port == 0xFFFF); }
    bool operator==(const SystemAddress& o) const { return binaryAddress == o.binaryAddress && port == o.port; }
    bool operator!=(const SystemAddress& o) const { return !(*this == o); }
    bool operator<(const SystemAddress& o) const
    {
        return binaryAddress != o.binaryAddress ? binaryAddress < o.binaryAddress : port < o.port;
    }
    // "a.b.c.d" or, with the port, "a.b.c.d:port".
    std::string ToString(bool withPort = true) const;
    // From dotted text; false (address left unchanged) when it is not one.
    bool SetIP(const char* dotted);
    static SystemAddress Make(const char* dotted, uint16_t port);
};
extern const SystemAddress kUnassignedSystemAddress;

struct PeerGuid
{
    uint64_t g = ~0ull;
    uint16_t systemIndex = 0xFFFF;

    bool operator==(const PeerGuid& o) const { return g == o.g; }
    bool operator!=(const PeerGuid& o) const { return g != o.g; }
    bool IsAssigned() const { return g != ~0ull; }
    // Decimal text of the 64-bit identifier.
    std::string ToString() const;
    // Parses ToString's text; false when it is not one.
    bool FromString(const char* text);
};
extern const PeerGuid kUnassignedPeerGuid;

// One delivered message; its data follows the record in the same block.
struct Packet
{
    SystemAddress systemAddress;
    PeerGuid guid;
    uint32_t length = 0;  // bytes
    uint32_t bitSize = 0; // length * 8
    uint8_t* data = nullptr;
};

// Milliseconds of a monotonic clock shared by every peer of the process.
uint64_t GetTimeMS();
void SleepMS(unsigned ms);

// The first message ID of a packet: the byte after a timestamp marker's
// 8-byte time when the packet holds one (10 bytes or more), else byte 0.
// 255 for an empty packet.
uint8_t PacketMessageID(const uint8_t* data, size_t length);
} // namespace raknet
