#pragma once
// VeltoEngine.NetworkPlayer, NetworkViewID, NetworkMessageInfo and BitStream:
// what a script's network messages receive. A BitStream is bound by the
// engine to its state packer (m_Ptr) for the length of one
// "OnSerializeNetworkView" call and unbound after; a call on an unbound
// stream does nothing.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/MathTypes.h"

#include <cstdint>

namespace VeltoEngine
{
using ambrel::Object;

struct NetworkPlayer
{
    int32_t index;
};
static_assert(sizeof(NetworkPlayer) == 4, "VeltoEngine.NetworkPlayer layout");

// The engine's view ID words: level prefix, ID, scene flag.
struct NetworkViewID
{
    int32_t a;
    int32_t b;
    int32_t c;
};
static_assert(sizeof(NetworkViewID) == 12, "VeltoEngine.NetworkViewID layout");

struct NetworkMessageInfo
{
    double m_TimeStamp;
    NetworkPlayer m_Sender;
    NetworkViewID m_ViewID;

    double get_timestamp() { return m_TimeStamp; }
    NetworkPlayer get_sender() { return m_Sender; }
    NetworkViewID get_networkView() { return m_ViewID; }
};
static_assert(sizeof(NetworkMessageInfo) == 24, "VeltoEngine.NetworkMessageInfo layout");

struct BitStream : Object
{
    void* m_Ptr;

    bool get_isReading();
    bool get_isWriting();
    void SerializeBool(bool& value);
    void SerializeInt(int32_t& value);
    void SerializeFloat(float& value);
    void SerializeFloatTolerance(float& value, float maxDelta);
    void SerializeVector3(Vector3& value);
    void SerializeVector3Tolerance(Vector3& value, float maxDelta);
    void SerializeQuaternion(Quaternion& value);
    void SerializeQuaternionTolerance(Quaternion& value, float maxDelta);
    void SerializeViewID(NetworkViewID& value);
};
static_assert(sizeof(BitStream) == 24, "VeltoEngine.BitStream layout");
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::NetworkPlayer, "VeltoEngine", "NetworkPlayer")
AMBREL_MANAGED_NAME(VeltoEngine::NetworkViewID, "VeltoEngine", "NetworkViewID")
AMBREL_MANAGED_NAME(VeltoEngine::NetworkMessageInfo, "VeltoEngine", "NetworkMessageInfo")
AMBREL_MANAGED_NAME(VeltoEngine::BitStream, "VeltoEngine", "BitStream")
