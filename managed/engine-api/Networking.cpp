// The network message types and the bit stream's internal-call wrappers.
#include "managed/engine-api/Networking.h"

namespace VeltoEngine
{
namespace
{
// The engine's default tolerance of a float when the script gives none.
constexpr float kDefaultMaxDelta = 0.00001f;
} // namespace

bool BitStream::get_isReading()
{
    // The engine answers with a 32-bit integer; the test against 0 turns any nonzero answer into
    // true.
    return AMBREL_ICALL("VeltoEngine.BitStream::get_isReading()", int32_t(*)(BitStream*))(this) != 0;
}
bool BitStream::get_isWriting()
{
    return AMBREL_ICALL("VeltoEngine.BitStream::get_isWriting()", int32_t(*)(BitStream*))(this) != 0;
}
void BitStream::SerializeBool(bool& value)
{
    // A C++ bool is narrower than the 32 bits the engine reads and writes through this pointer, so
    // a local integer stands between. Passing &value directly would let the engine overwrite
    // neighbouring bytes. If the call leaves flag alone, value keeps its state.
    int32_t flag = value ? 1 : 0;
    AMBREL_ICALL("VeltoEngine.BitStream::Serializeb(System.Int32&)", void (*)(BitStream*, int32_t*))(this, &flag);
    value = flag != 0;
}
void BitStream::SerializeInt(int32_t& value)
{
    // Already 32 bits wide, so the caller's variable is passed by address without a copy. The same
    // call serves both directions: the variable is the source or the target.
    AMBREL_ICALL("VeltoEngine.BitStream::Serializei(System.Int32&)", void (*)(BitStream*, int32_t*))(this, &value);
}
void BitStream::SerializeFloat(float& value)
{
    // The short form differs only in its tolerance, 0.00001; the vector and quaternion short forms
    // use the same constant.
    SerializeFloatTolerance(value, kDefaultMaxDelta);
}
void BitStream::SerializeFloatTolerance(float& value, float maxDelta)
{
    AMBREL_ICALL("VeltoEngine.BitStream::Serializef(System.Single&,System.Single)", void (*)(BitStream*, float*, float))
    (this, &value, maxDelta);
}
void BitStream::SerializeVector3(Vector3& value)
{
    SerializeVector3Tolerance(value, kDefaultMaxDelta);
}
void BitStream::SerializeVector3Tolerance(Vector3& value, float maxDelta)
{
    // One call carries the whole vector, with a single maxDelta for it rather than one per
    // component.
    AMBREL_ICALL("VeltoEngine.BitStream::Serializev(VeltoEngine.Vector3&,System.Single)",
                 void (*)(BitStream*, Vector3*, float))
    (this, &value, maxDelta);
}
void BitStream::SerializeQuaternion(Quaternion& value)
{
    SerializeQuaternionTolerance(value, kDefaultMaxDelta);
}
void BitStream::SerializeQuaternionTolerance(Quaternion& value, float maxDelta)
{
    // Takes the same path as the vector, but through an entry point of its own, as the engine's
    // names encode the argument type in the last letter.
    AMBREL_ICALL("VeltoEngine.BitStream::Serializeq(VeltoEngine.Quaternion&,System.Single)",
                 void (*)(BitStream*, Quaternion*, float))
    (this, &value, maxDelta);
}
void BitStream::SerializeViewID(NetworkViewID& value)
{
    // Passes the struct's address, so its three 32-bit words must keep their order and their
    // 12-byte size. An ID has no tolerance.
    AMBREL_ICALL("VeltoEngine.BitStream::Serializen(VeltoEngine.NetworkViewID&)", void (*)(BitStream*, NetworkViewID*))
    (this, &value);
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineNetworking)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    const char* dll = "VeltoEngine.dll";
    // Value types are registered field by field under their managed names; a renamed C++ member
    // needs its string kept.
    DefineValueType<NetworkPlayer>(dll, "VeltoEngine", "NetworkPlayer").Field("index", &NetworkPlayer::index);
    DefineValueType<NetworkViewID>(dll, "VeltoEngine", "NetworkViewID")
        .Field("a", &NetworkViewID::a, kFieldPrivate)
        .Field("b", &NetworkViewID::b, kFieldPrivate)
        .Field("c", &NetworkViewID::c, kFieldPrivate);
    DefineValueType<NetworkMessageInfo>(dll, "VeltoEngine", "NetworkMessageInfo")
        .Field("m_TimeStamp", &NetworkMessageInfo::m_TimeStamp, kFieldPrivate)
        .Field("m_Sender", &NetworkMessageInfo::m_Sender, kFieldPrivate)
        .Field("m_ViewID", &NetworkMessageInfo::m_ViewID, kFieldPrivate)
        .Method<&NetworkMessageInfo::get_timestamp>("get_timestamp")
        .Method<&NetworkMessageInfo::get_sender>("get_sender")
        .Method<&NetworkMessageInfo::get_networkView>("get_networkView");
    // The distinct C++ names all become overloads of "Serialize", told apart by their parameters.
    // Scripts see one method name, whereas the internal calls behind it each have their own.
    DefineClass<BitStream>(dll, "VeltoEngine", "BitStream")
        .Field("m_Ptr", &BitStream::m_Ptr, kFieldPrivate)
        .Method<&BitStream::get_isReading>("get_isReading")
        .Method<&BitStream::get_isWriting>("get_isWriting")
        .Method<&BitStream::SerializeBool>("Serialize")
        .Method<&BitStream::SerializeInt>("Serialize")
        .Method<&BitStream::SerializeFloat>("Serialize")
        .Method<&BitStream::SerializeFloatTolerance>("Serialize")
        .Method<&BitStream::SerializeVector3>("Serialize")
        .Method<&BitStream::SerializeVector3Tolerance>("Serialize")
        .Method<&BitStream::SerializeQuaternion>("Serialize")
        .Method<&BitStream::SerializeQuaternionTolerance>("Serialize")
        .Method<&BitStream::SerializeViewID>("Serialize");
}
