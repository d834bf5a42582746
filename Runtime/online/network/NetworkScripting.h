#pragma once
// The scripts' side of the legacy networking: script methods called with
// parameters read from a call's stream, "OnNetworkInstantiate" on an
// instantiated hierarchy, and a script's "OnSerializeNetworkView" given a
// managed BitStream bound to the state packer. Main thread only.
#include "Runtime/objects/ScriptingTypes.h"
#include "Runtime/online/network/BitstreamPacker.h"
#include "Runtime/online/network/NetworkTypes.h"

#include <cstdint>

class MonoBehaviour;
class NetworkManager;
class Object;
namespace Velto
{
class GameObject;
}

// Reads each parameter of the method from the stream (bool, int, float,
// string, NetworkPlayer, NetworkViewID, Vector3, Quaternion, one-dimensional
// arrays of these but strings; a NetworkMessageInfo parameter is filled, not
// read) and calls it on the behaviour. False, with the mismatch logged, for a
// parameter of another type or a read past the end; false for a thrown
// exception (logged). An enumerator result starts a coroutine.
bool InvokeMethodFromStream(NetworkManager& manager, MonoBehaviour& behaviour, ScriptingMethodPtr method,
                            raknet::BitStream& stream, const raknet::SystemAddress& sender, const NetworkViewID& viewID,
                            uint64_t timestampMS, Object* context);

// Walks the hierarchy depth first (each game object's components before its
// children): every script with "OnNetworkInstantiate" is called with an
// empty stream; a script component without a script class is logged.
void CallOnNetworkInstantiate(NetworkManager& manager, Velto::GameObject& root, const raknet::SystemAddress& sender,
                              uint64_t timestampMS);

// A script observed by a view: when its game object is active and the script
// has "OnSerializeNetworkView", calls it with a managed BitStream bound to the
// packer (unbound after) and the message info. False when nothing was called.
bool SerializeScriptState(MonoBehaviour& behaviour, BitstreamPacker& packer, const NetworkMessageInfo& info);
