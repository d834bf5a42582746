#pragma once
// A network view: makes one observed component network-aware. It carries a
// view ID, an owner address, a group and a synchronisation mode (0 off, 1
// reliable delta compressed, 2 unreliable); the manager it is added to sends
// the observed state from the owner to the others and applies what arrives.
// Observed kinds: a Transform (local position, rotation, scale), a legacy
// Animation (each state's enabled flag, weight and time, through the
// animation's network provider; none registered: no state), or a native
// serializer the game code gives (it packs the state itself); any other
// object is refused with a log line. Main thread only.
#include "Runtime/animation/Animation.h"
#include "Runtime/objects/ObjectDefines.h"
#include "Runtime/online/network/BitstreamPacker.h"
#include "Runtime/online/network/NetworkTypes.h"

#include <cstdint>
#include <vector>

class NetworkManager;
class Object;

class NetworkView
{
public:
    // Packs or applies the observed state through the packer.
    typedef void (*Serializer)(void* userData, BitstreamPacker& packer, const NetworkMessageInfo& info);

    explicit NetworkView(NetworkManager& manager);
    ~NetworkView();
    NetworkView(const NetworkView&) = delete;
    NetworkView& operator=(const NetworkView&) = delete;

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& id);
    void SetObserved(Object* observed);
    InstanceID GetObservedInstanceID() const { return m_Observed; }
    void SetSerializer(Serializer serializer, void* userData);
    // Game object whose destruction a remote Network.Destroy asks for (0: none).
    void SetGameObject(InstanceID gameObject) { m_GameObject = gameObject; }
    InstanceID GetGameObject() const { return m_GameObject; }

    int32_t GetGroup() const { return m_Group; }
    void SetGroup(int32_t group) { m_Group = group & 31; }
    int32_t GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int32_t mode) { m_StateSynchronization = mode; }
    const raknet::SystemAddress& GetOwnerAddress() const { return m_Owner; }
    void SetOwnerAddress(const raknet::SystemAddress& owner) { m_Owner = owner; }
    bool HasReceivedInitialState() const { return m_ReceivedInitialState; }

    void SendState(const raknet::SystemAddress& target, bool broadcast);
    bool Pack(raknet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous, size_t previousSize,
              uint8_t messageID);
    void Unpack(raknet::BitStream& stream, NetworkMessageInfo& info, uint8_t messageID);

    void ResetNetworkState();
    bool IsInScope(int playerIndex);
    void SetScope(int playerIndex, bool inScope);
    void SetInitialStateSent(int playerIndex, bool sent);
    bool IsInitialStateSent(int playerIndex) const;

private:
    bool Serialize(BitstreamPacker& packer, NetworkMessageInfo& info);
    bool SerializeAnimation(Animation& animation, BitstreamPacker& packer);
    void SendToReceivers(const std::vector<const PlayerEntry*>& receivers, raknet::PacketReliability reliability,
                         bool initial);

    NetworkManager& m_Manager;
    NetworkViewID m_ViewID;
    InstanceID m_Observed = 0;
    InstanceID m_GameObject = 0;
    Serializer m_Serializer = nullptr;
    void* m_SerializerData = nullptr;
    raknet::SystemAddress m_Owner;
    int32_t m_Group = 0;
    int32_t m_StateSynchronization = 1;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_InScope;
    bool m_ReceivedInitialState = false;
    // Reused per send: no allocation per frame once warm.
    std::vector<uint8_t> m_NewState;
    std::vector<AnimationStateNetworkRecord> m_AnimationStates;
    std::vector<const PlayerEntry*> m_Updates;
    std::vector<const PlayerEntry*> m_Initials;
    raknet::BitStream m_Message;
    raknet::BitStream m_Relay;
};
