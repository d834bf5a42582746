#pragma once
// The legacy networking's shared records: view IDs with their bit format,
// player entries, buffered calls, the message information handed to
// receivers, the asset GUID of instantiable prefabs, and this system's
// message IDs (127-136; the transport's are in Platform/raknet).
#include "Platform/raknet/BitStream.h"
#include "Platform/raknet/RakNetTypes.h"
#include "Runtime/objects/ObjectDefines.h"

#include <cstdint>
#include <string>
#include <vector>

enum NetworkMessageID : uint8_t
{
    kNetStateUpdate = 127,
    kNetInitialState = 128,
    kNetClientInit = 129,
    kNetRemoveBufferedCalls = 130,
    kNetRequestClientInit = 131,
    kNetProxyClientInit = 132,
    kNetProxyStateFromClient = 133,
    kNetRelayHeader = 134,
    kNetRelayedFromProxy = 135,
    kNetProxyServerInit = 136,
};

enum NetworkPeerType : int
{
    kNetPeerNone = 0,
    kNetPeerServer = 1,
    kNetPeerClient = 2,
};

struct NetworkViewID
{
    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t sceneFlag = 0; // 1: given to a view saved in a scene

    // The largest run-time ID the bit format carries (29 bits).
    static constexpr int32_t kMaxAllocatedID = 536870911;

    // Stored as "m_LevelPrefix", "m_ID" and "m_Type" (the scene flag).
    static const char* GetTypeString() { return "NetworkViewID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(levelPrefix, "m_LevelPrefix");
        transfer.Transfer(id, "m_ID");
        transfer.Transfer(sceneFlag, "m_Type");
    }

    static NetworkViewID Allocated(uint32_t id) { return NetworkViewID{0, id, 0}; }
    static NetworkViewID Scene(uint32_t id, uint32_t prefix) { return NetworkViewID{prefix, id, 1}; }
    bool IsZero() const { return levelPrefix == 0 && id == 0 && sceneFlag == 0; }
    bool operator==(const NetworkViewID& o) const
    {
        return levelPrefix == o.levelPrefix && id == o.id && sceneFlag == o.sceneFlag;
    }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }

    // 16 or 32 bits, or nothing for an ID the format cannot hold.
    void Write(raknet::BitStream& stream) const;
    bool Read(raknet::BitStream& stream);
    std::string ToString() const;
};

struct PlayerEntry
{
    int32_t playerID = -1;
    int32_t playerIndex = -1;
    raknet::SystemAddress address;
    uint32_t receiveGroups = ~0u;
    uint32_t sendGroups = ~0u;
    bool disconnected = false;
    bool proxied = false;
    std::string guid;
    // On the server: the live objects this client's instantiations made
    // (instance IDs), held to a limit; the refusal is logged once.
    std::vector<InstanceID> instantiated;
    bool instantiateRefusalLogged = false;
    bool batchRefusalLogged = false;
};

struct BufferedCall
{
    std::string name;
    NetworkViewID viewID;
    int32_t sender = -1;
    int32_t group = 0;
    std::vector<uint8_t> parameters; // whole bytes
    uint32_t parameterBits = 0;
};

struct NetworkMessageInfo
{
    double timestamp = -1.0; // seconds
    int32_t sender = -1;     // player ID
    NetworkViewID viewID;
};

// A prefab's asset GUID: four words, ordered word by word.
struct NetworkGUID
{
    uint32_t data[4] = {0, 0, 0, 0};
    bool operator<(const NetworkGUID& o) const
    {
        for (int i = 0; i < 4; ++i)
        {
            if (data[i] != o.data[i])
                return data[i] < o.data[i];
        }
        return false;
    }
    bool operator==(const NetworkGUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

// A native remote procedure: the call's parameters after its header, who
// sent it and when.
typedef void (*NetworkRPCFunction)(void* userData, raknet::BitStream& parameters, const NetworkMessageInfo& info);

// How a call reaches the others: the low two bits the audience, 4 buffered.
enum NetworkRPCMode : int
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCOthersBuffered = 5,
    kRPCAllBuffered = 6,
};
