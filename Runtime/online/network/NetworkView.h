#pragma once
// A network view (class 148): the component that makes one observed
// component network-aware. It carries a
// view ID, an owner address, a group and a synchronisation mode (0 off, 1
// reliable delta compressed, 2 unreliable); the manager it is added to sends
// the observed state from the owner to the others and applies what arrives.
// Observed kinds: a 3D body (world position, rotation, velocity and angular
// velocity, through the physics module's IPhysics; no module: no state), a
// Transform (local position, rotation, scale), a legacy Animation (each
// state's enabled flag, weight and time, through the animation's network
// provider; none registered: no state), a script, or a native serializer the
// game code gives (it packs the state itself); any other object is refused
// with a log line. A view joins the global network manager
// when it awakes (or the manager it is given) and leaves it when destroyed;
// it stores its view ID, observed object and synchronisation mode. Main
// thread only.
#include "Runtime/animation/Animation.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/ObjectDefines.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/online/network/BitstreamPacker.h"
#include "Runtime/online/network/NetworkTypes.h"

#include <cstdint>
#include <vector>

class NetworkManager;
class Object;
class Transform;

// Bytes kept in the owner itself up to 40, on the heap beyond: a view's
// states (a transform's is 40 bytes) and player flags are read on every
// send, and blocks of their own would lie apart in memory.
class NetworkInlineBytes
{
public:
    static constexpr size_t kInline = 40;
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    const uint8_t* data() const { return m_Size <= kInline ? m_Inline : m_Heap.data(); }
    uint8_t* data() { return m_Size <= kInline ? m_Inline : m_Heap.data(); }
    uint8_t operator[](size_t i) const { return data()[i]; }
    uint8_t& operator[](size_t i) { return data()[i]; }
    void clear()
    {
        m_Size = 0;
        m_Heap.clear();
    }
    void assign(const uint8_t* bytes, size_t count);
    // New bytes take the fill.
    void resize(size_t count, uint8_t fill);

private:
    size_t m_Size = 0;
    uint8_t m_Inline[kInline] = {};
    std::vector<uint8_t> m_Heap; // all the bytes, when more than fit
};

class NetworkView : public Behaviour
{
    VELTO_OBJECT_CLASS(NetworkView, Behaviour, kClassNetworkView, "NetworkView", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    // Packs or applies the observed state through the packer.
    typedef void (*Serializer)(void* userData, BitstreamPacker& packer, const NetworkMessageInfo& info);

    NetworkView(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkView() override;

    // Joins the global network manager unless one was given.
    void PostLoad(int mode) override;
    // A disabled view keeps its place: its manager lists it from awake to
    // destruction.
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}

    // After the behaviour part: "m_StateSynchronization" int, "m_Observed"
    // object reference, "m_ViewID" (level prefix, ID, scene flag).
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
        transfer.Transfer(m_Observed, "m_Observed");
        transfer.Transfer(m_ViewID, "m_ViewID");
    }

    // Leaves the manager it is in and joins this one (null: none).
    void SetManager(NetworkManager* manager);
    NetworkManager* GetManager() const { return m_Manager; }

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& id);
    void SetObserved(Object* observed);
    InstanceID GetObservedInstanceID() const { return m_Observed.GetInstanceID(); }
    void SetSerializer(Serializer serializer, void* userData);

    int32_t GetGroup() const { return m_Group; }
    void SetGroup(int32_t group) { m_Group = group & 31; }
    int32_t GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int32_t mode);
    const raknet::SystemAddress& GetOwnerAddress() const { return m_Owner; }
    void SetOwnerAddress(const raknet::SystemAddress& owner) { m_Owner = owner; }
    bool HasReceivedInitialState() const { return m_ReceivedInitialState; }

    void SendState(const raknet::SystemAddress& target, bool broadcast);
    bool Pack(raknet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous, size_t previousSize,
              uint8_t messageID);
    void Unpack(raknet::BitStream& stream, NetworkMessageInfo& info, uint8_t messageID);

    void ResetNetworkState();
    // Asks the cache for what the next send or receive of this view reads:
    // its states, player flags and observed transform. The manager calls it
    // a view ahead, as the views' blocks lie apart in memory.
    void PrefetchState() const;
    // The view's own fields that lead there, two views ahead.
    void PrefetchFields() const;
    // A player index it has not seen yet joins the scope.
    bool IsInScope(int playerIndex)
    {
        if (playerIndex >= 0 && static_cast<size_t>(playerIndex) < m_InScope.size())
            return m_InScope[static_cast<size_t>(playerIndex)] != 0;
        SetScope(playerIndex, true);
        return true;
    }
    void SetScope(int playerIndex, bool inScope);
    void SetInitialStateSent(int playerIndex, bool sent);
    bool IsInitialStateSent(int playerIndex) const;

private:
    friend class NetworkManager;
    bool Serialize(BitstreamPacker& packer, NetworkMessageInfo& info);
    // The observed object, its lookup cached while no object leaves the
    // instance-ID map and the reference stays.
    Object* ObservedObject();
    bool SerializeRigidbody(Object& body, BitstreamPacker& packer);
    bool SerializeAnimation(Animation& animation, BitstreamPacker& packer);
    void SendToReceivers(const raknet::BitStream& message, const std::vector<const PlayerEntry*>& receivers,
                         raknet::PacketReliability reliability, bool initial);

    NetworkManager* m_Manager = nullptr;
    NetworkViewID m_ViewID;
    PPtr<Object> m_Observed;
    Serializer m_Serializer = nullptr;
    void* m_SerializerData = nullptr;
    raknet::SystemAddress m_Owner;
    int32_t m_Group = 0;
    int32_t m_StateSynchronization = 1;
    bool m_ReceivedInitialState = false;
    // What a send or receive reads, in as few cache lines as it can.
    Object* m_ObservedCache = nullptr;
    Transform* m_ObservedTransform = nullptr;
    InstanceID m_ObservedCacheID = 0;
    uint64_t m_ObservedCacheRemovals = ~0ull;
    // A byte per player index (0 or 1).
    NetworkInlineBytes m_InScope;
    NetworkInlineBytes m_InitialStateSent;
    NetworkInlineBytes m_LastSentState;
    NetworkInlineBytes m_LastReceivedState;
    // Reused per send: no allocation per frame once warm.
    std::vector<AnimationStateNetworkRecord> m_AnimationStates;
    std::vector<AnimationStateNetworkRecord> m_OwnAnimationStates; // what a refused record keeps
};
