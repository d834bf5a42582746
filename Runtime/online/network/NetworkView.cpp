/*
 * Carries the state of observed objects between peers. For sending, SendState sorts the players
 * into those due an update and those due a first full state, Pack writes header and state, and
 * SendToReceivers delivers directly or through the proxy. For receiving, ReceiveState checks the
 * header and the sender's right to the view, and Unpack applies the state. Both directions meet in
 * Serialize, where the packer decides whether values are read or written. Views share the
 * manager's scratch buffers, so they must be handled one after another. The manager's view lists
 * are kept in step through SetManager.
 */
#include "Runtime/online/network/NetworkView.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/animation/Animation.h"
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "core/base/Service.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/FeatureServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/online/network/NetworkManager.h"
#include "Runtime/online/network/NetworkScripting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace raknet;

// The size alone tells where the bytes are: up to kInline in the inline array, above that in the
// heap vector. Both functions here must keep that rule. Clearing the vector keeps its capacity, so
// a state that grows again can reuse the memory.
void NetworkInlineBytes::assign(const uint8_t* bytes, size_t count)
{
    if (count <= kInline)
    {
        // An empty source may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (count != 0)
            std::memcpy(m_Inline, bytes, count);
        m_Heap.clear();
    }
    else
        m_Heap.assign(bytes, bytes + count);
    m_Size = count;
}

// Keeps the leading bytes and fills only those that are new: two bytes resized to five with fill 1
// keep the first two and get three ones.
void NetworkInlineBytes::resize(size_t count, uint8_t fill)
{
    if (count > kInline)
    {
        // Moving from inline to heap, the old bytes are copied over first, so that the vector's
        // resize fills only the part behind them.
        if (m_Size <= kInline)
            m_Heap.assign(m_Inline, m_Inline + m_Size);
        m_Heap.resize(count, fill);
    }
    else if (m_Size > kInline)
    {
        // Coming back from the heap always shrinks, so there is nothing to fill. The copy must
        // precede the clear.
        std::memcpy(m_Inline, m_Heap.data(), count);
        m_Heap.clear();
    }
    else if (count > m_Size)
        std::memset(m_Inline + m_Size, fill, count - m_Size);
    m_Size = count;
}

VELTO_IMPLEMENT_OBJECT_CLASS(NetworkView)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(NetworkView)

NetworkView::NetworkView(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // A zero address stands for "no known owner"; ReceiveState relies on this on clients.
    m_Owner.binaryAddress = 0;
}

NetworkView::~NetworkView()
{
    // Takes the view off the manager's lists, which hold plain pointers and would otherwise point
    // at a destroyed view.
    SetManager(nullptr);
}

void NetworkView::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // A manager set before loading is kept; only a view without one joins the global manager.
    if (m_Manager == nullptr)
        SetManager(GetNetworkManager());
}

void NetworkView::SetManager(NetworkManager* manager)
{
    // Leaves the old manager's lists before joining the new one's, so a view is listed with one
    // manager at a time. Setting the same manager again changes nothing, not even the view's place
    // in the lists.
    if (m_Manager == manager)
        return;
    if (m_Manager != nullptr)
        m_Manager->UnlistView(*this);
    m_Manager = manager;
    if (m_Manager != nullptr)
        m_Manager->ListView(*this);
}

void NetworkView::SetStateSynchronization(int32_t mode)
{
    // Stored before the list update, which reads it: 0 puts the view among those that are not
    // synchronized. Mode 1 sends differences against the last state, other modes the full state.
    m_StateSynchronization = mode;
    if (m_Manager != nullptr)
        m_Manager->UpdateViewList(*this);
}

void NetworkView::SetObserved(Object* observed)
{
    // The cached pointer needs no reset here, as ObservedObject() notices the changed instance ID.
    m_Observed = PPtr<Object>(observed);
}

void NetworkView::SetSerializer(Serializer serializer, void* userData)
{
    // A native serializer takes precedence over the observed object, which is then not even looked
    // up. userData is handed back untouched and must stay valid as long as the serializer is set.
    m_Serializer = serializer;
    m_SerializerData = userData;
}

// Also derives the owner and the scope from the new ID. Without a manager neither can be worked
// out, so only the ID is stored.
void NetworkView::SetViewID(const NetworkViewID& id)
{
    if (m_Manager == nullptr)
    {
        m_ViewID = id;
        return;
    }
    m_Manager->Log(kNetLogFull, 0, "Assigning a view ID: old view ID '%s', new view ID '%s'\n",
                   m_ViewID.ToString().c_str(), id.ToString().c_str());
    // The server can name the owner of any allocated ID, while a client knows only whether the
    // view is its own. On a client a non-zero owner address therefore means "mine".
    if (m_Manager->IsMine(id))
        m_Owner = m_Manager->GetOwnAddress();
    else if (m_Manager->IsServer())
        m_Owner = m_Manager->GetPlayerAddress(m_Manager->GetViewIDAllocator().FindOwner(id));
    else
        m_Owner.binaryAddress = 0;
    int count = m_Manager->GetPlayerIndexCount();
    if (count == 0)
        m_InScope.clear();
    else
        m_InScope.resize(static_cast<size_t>(count), 1);
    m_ViewID = id;
}

void NetworkView::ResetNetworkState()
{
    // With the marks gone, each player is sent a full initial state again before updates follow.
    m_InitialStateSent.clear();
    m_Owner.binaryAddress = 0;
}

void NetworkView::SetScope(int playerIndex, bool inScope)
{
    if (playerIndex < 0)
        return;
    const char* text = inScope ? "in" : "out of";
    if (static_cast<size_t>(playerIndex) < m_InScope.size())
    {
        m_InScope[playerIndex] = inScope ? 1 : 0;
        if (m_Manager != nullptr)
            m_Manager->Log(kNetLogInfo, 0, "Scope index %d is now %s scope for %s", playerIndex, text,
                           m_ViewID.ToString().c_str());
        return;
    }
    // Unlike in SetViewID, the gap is filled with 0: with one entry present, putting index 3 in
    // scope gives two entries out of scope in between.
    m_InScope.resize(static_cast<size_t>(playerIndex) + 1, 0);
    m_InScope[playerIndex] = inScope ? 1 : 0;
    if (m_Manager != nullptr)
        m_Manager->Log(kNetLogInfo, 0, "New scope index %d is now %s scope for %s", playerIndex, text,
                       m_ViewID.ToString().c_str());
}

void NetworkView::SetInitialStateSent(int playerIndex, bool sent)
{
    if (playerIndex < 0)
        return;
    if (static_cast<size_t>(playerIndex) < m_InitialStateSent.size())
    {
        m_InitialStateSent[playerIndex] = sent ? 1 : 0;
        if (m_Manager != nullptr)
            m_Manager->Log(kNetLogInfo, 0, "Initial state being sent to index %d", playerIndex);
    }
    else if (sent)
    {
        // Only a set mark needs room, because an index past the end already counts as not sent.
        m_InitialStateSent.resize(static_cast<size_t>(playerIndex) + 1, 0);
        m_InitialStateSent[playerIndex] = 1;
    }
}

bool NetworkView::IsInitialStateSent(int playerIndex) const
{
    return playerIndex >= 0 && static_cast<size_t>(playerIndex) < m_InitialStateSent.size() &&
           m_InitialStateSent[playerIndex] != 0;
}

// Only hints to the processor, without any effect on results. It reads the view's own fields to
// find the addresses, so it helps most when PrefetchFields() ran earlier. The transform pointer
// may be out of date here; a prefetch does not fault on a bad address.
void NetworkView::PrefetchState() const
{
    for (const NetworkInlineBytes* bytes : {&m_LastSentState, &m_LastReceivedState, &m_InScope, &m_InitialStateSent})
        __builtin_prefetch(bytes->data());
    if (m_ObservedTransform != nullptr)
    {
        __builtin_prefetch(m_ObservedTransform);
        __builtin_prefetch(reinterpret_cast<const char*>(m_ObservedTransform) + 64);
    }
}

void NetworkView::PrefetchFields() const
{
    // The range depends on the declaration order in the class: from m_Manager up to and including
    // m_LastReceivedState, in steps of 64 bytes. A field moved outside it is no longer fetched.
    const char* first = reinterpret_cast<const char*>(&m_Manager);
    const char* last = reinterpret_cast<const char*>(&m_LastReceivedState + 1);
    for (const char* line = first; line < last; line += 64)
        __builtin_prefetch(line);
}

Object* NetworkView::ObservedObject()
{
    // A pointer the instance-ID map handed out stays the live object of its
    // ID until something leaves the map.
    InstanceID id = m_Observed.GetInstanceID();
    // The counter spares a map lookup per message. If it has not moved and the ID is the same, the
    // cached pointer still holds; a removal of any object forces a fresh lookup.
    uint64_t removals = Object::GetInstanceIDMapRemovalCount();
    if (id != m_ObservedCacheID || removals != m_ObservedCacheRemovals)
    {
        m_ObservedCache = Object::IDToPointer(id);
        m_ObservedTransform =
            m_ObservedCache != nullptr ? dynamic_instanceid_cast<Transform>(m_ObservedCache) : nullptr;
        m_ObservedCacheID = id;
        m_ObservedCacheRemovals = removals;
    }
    return m_ObservedCache;
}

// Used for sending and receiving alike, so the order of the Serialize calls is the message format
// and must be the same on both peers. When writing, the result tells SendState whether an update
// is worth sending.
bool NetworkView::Serialize(BitstreamPacker& packer, NetworkMessageInfo& info)
{
    if (m_Serializer != nullptr)
    {
        m_Serializer(m_SerializerData, packer, info);
        return packer.HasChanged();
    }
    // Must run before m_ObservedTransform is used below, since it refreshes that pointer too.
    Object* observed = ObservedObject();
    if (observed == nullptr)
    {
        if (packer.IsReading())
            LogString("Receiving state for an object whose network view exists but the observed object no longer "
                      "exists");
        return false;
    }
    if (observed->IsDerivedFromClassID(kClassRigidbody))
        return SerializeRigidbody(*observed, packer);
    if (Transform* t = m_ObservedTransform)
    {
        // The current values are loaded when reading as well, so a value the packer does not fill
        // in keeps what the transform has.
        Vector3f position = t->GetLocalPosition();
        Quaternionf rotation = t->GetLocalRotation();
        Vector3f scale = t->GetLocalScale();
        packer.Serialize(position, 0.00001f);
        packer.Serialize(rotation, 0.0001f);
        packer.Serialize(scale, 0.00001f);
        if (packer.IsReading())
        {
            // The transform normalises the rotation; a peer's NaN or near-zero
            // one becomes the identity here, as a short one does there.
            float squared =
                rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
            // Written as a negated comparison because any comparison with NaN is false, so NaN
            // lands here too. A rotation of (0, 0, 0, 0.000001) has the square 1e-12, below the
            // limit of 1e-10, and becomes the identity.
            if (!(squared >= 0.00001f * 0.00001f) || !std::isfinite(squared))
                rotation = Quaternionf(0, 0, 0, 1);
            t->SetLocalTRS(position, rotation, scale);
        }
        return packer.HasChanged();
    }
    if (Animation* animation = dynamic_instanceid_cast<Animation>(observed))
        return SerializeAnimation(*animation, packer);
    if (MonoBehaviour* script = CastToMonoBehaviour(observed))
    {
        // Whether the script was called does not matter here; what counts is whether the packer
        // saw a change.
        SerializeScriptState(*script, packer, info);
        return packer.HasChanged();
    }
    if (packer.IsReading())
        m_Manager->Log(kNetLogError, 0,
                       "Network View synchronization error. Received packet but the observed class is not supported as "
                       "a synchronization type");
    else
        m_Manager->Log(kNetLogErrorUnlessQuiet, 0,
                       "Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                       observed->GetClassName());
    return false;
}

namespace
{
bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

// The body's world state: place, rotation, velocity and angular velocity.
bool NetworkView::SerializeRigidbody(Object& body, BitstreamPacker& packer)
{
    IPhysics* physics = Service<IPhysics>::Get();
    if (physics == nullptr)
        return false;
    // Read too: a value a short packet leaves unset keeps the body's own.
    RigidbodyState state;
    physics->GetRigidbodyState(body, state);
    packer.Serialize(state.position, 0.00001f);
    packer.Serialize(state.rotation, 0.0001f);
    packer.Serialize(state.velocity, 0.00001f);
    packer.Serialize(state.angularVelocity, 0.00001f);
    if (packer.IsReading())
    {
        // A peer's infinite or NaN place or speed would spread through the
        // whole simulation; the body keeps its own. The body refuses an
        // off-unit rotation itself.
        if (!IsFinite(state.position) || !IsFinite(state.velocity) || !IsFinite(state.angularVelocity))
        {
            m_Manager->Log(kNetLogErrorUnlessQuiet, 0,
                           "Received a rigid body state for view ID %s that is not finite. It was ignored.",
                           m_ViewID.ToString().c_str());
            return packer.HasChanged();
        }
        physics->SetRigidbodyState(body, state);
    }
    return packer.HasChanged();
}

// The animation's states in their list order: enabled, weight and time
// each. The record array is the view's own, reused from send to send.
bool NetworkView::SerializeAnimation(Animation& animation, BitstreamPacker& packer)
{
    IAnimationStateNetworkProvider* provider = Service<IAnimationStateNetworkProvider>::Get();
    if (provider == nullptr)
        return false;
    // A negative count would turn into a huge size in the resize below. The count itself is not
    // sent, so both peers need the same states in the same order.
    int32_t count = std::max(provider->GetStateCount(animation), 0);
    m_AnimationStates.resize(static_cast<size_t>(count));
    // WriteStates fills the records from the animation, and ReadStates further down applies them
    // to it.
    if (!packer.IsReading())
        provider->WriteStates(animation, m_AnimationStates.data(), count);
    for (AnimationStateNetworkRecord& record : m_AnimationStates)
    {
        packer.Serialize(record.enabled);
        packer.Serialize(record.weight, 0.01f);
        packer.Serialize(record.time, 0.01f);
    }
    if (packer.IsReading())
    {
        // A peer's NaN or infinite weight or time would spread through the
        // blend: such a state keeps its own values.
        bool refused = false;
        for (size_t i = 0; i < m_AnimationStates.size(); ++i)
        {
            const AnimationStateNetworkRecord& r = m_AnimationStates[i];
            if (std::isfinite(r.weight) && std::isfinite(r.time))
                continue;
            // The animation's own values are fetched only at the first bad record and then serve
            // the later ones. The flag also limits the log to one line per message.
            if (!refused)
            {
                m_OwnAnimationStates.resize(m_AnimationStates.size());
                provider->WriteStates(animation, m_OwnAnimationStates.data(), count);
                refused = true;
            }
            // The record is replaced as a whole, its enabled flag included. If the second of three
            // records has a NaN weight, the first and third are still applied.
            m_AnimationStates[i] = m_OwnAnimationStates[i];
        }
        if (refused)
            m_Manager->Log(kNetLogErrorUnlessQuiet, 0,
                           "Received an animation state for view ID %s that is not finite. It was ignored.",
                           m_ViewID.ToString().c_str());
        provider->ReadStates(animation, m_AnimationStates.data(), count);
    }
    return packer.HasChanged();
}

// Builds a complete message: an optional proxy byte, the timestamp mark and time, the message ID,
// the view ID and then the state. ReceiveState reads these in the same order, without the proxy
// byte. A null newState asks for the full state without a comparison. The stream is filled even
// when the result is false; it is up to the caller to drop it.
bool NetworkView::Pack(BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous, size_t previousSize,
                       uint8_t messageID)
{
    stream.Reset();
    if (m_Manager->m_UseProxy && m_Manager->IsClient())
        stream.WriteUInt8(kNetProxyStateFromClient);
    stream.WriteUInt8(kIdTimestamp);
    // A time set on the manager gives all views packed under it the same timestamp; 0 means the
    // current time is taken.
    stream.WriteUInt64(m_Manager->m_StateTimeMS != 0 ? m_Manager->m_StateTimeMS : GetTimeMS());
    stream.WriteUInt8(messageID);
    m_ViewID.Write(stream);
    BitstreamPacker packer(stream, newState, previous, previousSize, false);
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    return Serialize(packer, info);
}

// Sends the same bytes to each receiver. For a proxied player they are wrapped behind a relay
// header with the player's address and go to the proxy instead. A failed send is logged and the
// loop goes on to the next receiver. The initial flag changes only the log texts.
void NetworkView::SendToReceivers(const BitStream& message, const std::vector<const PlayerEntry*>& receivers,
                                  PacketReliability reliability, bool initial)
{
    RakPeerInterface& peer = m_Manager->GetPeer();
    BitStream& relay = m_Manager->m_StateRelay;
    for (const PlayerEntry* entry : receivers)
    {
        if (entry->proxied)
        {
            // One relay stream serves all receivers, so it has to be emptied before each of them.
            relay.Reset();
            relay.WriteUInt8(kNetRelayHeader);
            relay.WriteAddress(entry->address.binaryAddress, entry->address.port);
            relay.WriteStream(message);
            m_Manager->Log(kNetLogFull, 0,
                           initial ? "Sending initial state relay message through proxy, destination is %s"
                                   : "Sending state update relay message through proxy, destination is %s",
                           entry->address.ToString().c_str());
            if (!peer.Send(relay, kHighPriority, reliability, 0, m_Manager->m_ProxyAddress, false))
                m_Manager->Log(kNetLogErrorUnlessQuiet, 0,
                               initial ? "Failed to send relayed initial update"
                                       : "Failed to send relayed state update");
        }
        else if (!peer.Send(message, kHighPriority, reliability, 0, entry->address, false))
        {
            m_Manager->Log(kNetLogErrorUnlessQuiet, 0,
                           initial ? "Failed to send initial update" : "Failed to send state update");
        }
    }
}

// With broadcast the target is the one player left out; without it, the only one served. This
// matters on the server; a client sends to each entry it has, subject to scope alone.
void NetworkView::SendState(const SystemAddress& target, bool broadcast)
{
    std::vector<const PlayerEntry*>& updates = m_Manager->m_StateUpdates;
    std::vector<const PlayerEntry*>& initials = m_Manager->m_StateInitials;
    std::vector<uint8_t>& newState = m_Manager->m_StateScratch;
    BitStream& message = m_Manager->m_StateMessage;
    updates.clear();
    initials.clear();
    bool client = m_Manager->IsClient();
    for (const PlayerEntry& entry : m_Manager->PlayerEntries())
    {
        // The group selects a bit of the player's mask: group 3 is tested with 1 << 3 = 8. The
        // group must stay below 32 for the shift to be defined.
        bool receiver = client || ((entry.sendGroups & (1u << m_Group)) != 0 &&
                                   (broadcast ? entry.address != target : entry.address == target));
        if (!receiver || !IsInScope(entry.playerIndex))
            continue;
        if (IsInitialStateSent(entry.playerIndex))
            updates.push_back(&entry);
        else
        {
            // The entry goes on the list before it is marked, so it is in just one of the two
            // lists in this call and counts as ready for updates from the next one on. The
            // pointers are valid only while the manager's player entries stay unchanged.
            initials.push_back(&entry);
            SetInitialStateSent(entry.playerIndex, true);
        }
    }
    const char* broadcastText = broadcast ? "on" : "off";
    if (!updates.empty())
    {
        bool delta = m_StateSynchronization == 1;
        // With delta the packer writes the new state from its start and sets
        // its length; clearing first would only refill it with zeros.
        if (!delta)
            newState.clear();
        bool changed = delta ? Pack(message, &newState, m_LastSentState.data(), m_LastSentState.size(), kNetStateUpdate)
                             : Pack(message, nullptr, nullptr, 0, kNetStateUpdate);
        if (changed)
        {
            // A difference can be applied only on top of the one before it, so it must arrive, and
            // in order. A full state is replaced by the next one, so a lost packet does little
            // harm and late ones can be dropped.
            SendToReceivers(message, updates, delta ? kReliableOrdered : kUnreliableSequenced, false);
            if (m_Manager->Logs(kNetLogFull))
                m_Manager->Log(kNetLogFull, 0, "Sending generic state update, broadcast %s, view ID '%s'\n",
                               broadcastText, m_ViewID.ToString().c_str());
            // The state just sent becomes the base of the next difference. There is one base for
            // the whole view, not one per player. Without delta newState is empty, so an empty
            // base is stored.
            m_LastSentState.assign(newState.data(), newState.size());
        }
    }
    if (!initials.empty())
    {
        bool delta = m_StateSynchronization == 1;
        // The scratch buffer is shared with other views and directions; left as it was, foreign
        // bytes would end up in this view's last state below.
        if (!delta)
            newState.clear();
        // Packed against no previous state, so the message is complete in itself. Its result is
        // ignored: a new player needs the state even if nothing has changed.
        if (delta)
            Pack(message, &newState, nullptr, 0, kNetInitialState);
        else
            Pack(message, nullptr, nullptr, 0, kNetInitialState);
        SendToReceivers(message, initials, kReliableOrdered, true);
        if (m_Manager->Logs(kNetLogFull))
            m_Manager->Log(kNetLogFull, 0, "Sending generic initial state update, broadcast %s, view ID '%s'\n",
                           broadcastText, m_ViewID.ToString().c_str());
        m_LastSentState.assign(newState.data(), newState.size());
    }
}

void NetworkView::Unpack(BitStream& stream, NetworkMessageInfo& info, uint8_t messageID)
{
    if (messageID == kNetInitialState)
    {
        m_ReceivedInitialState = true;
        // An initial state starts a new chain of differences, so it must be read without the old
        // base.
        m_LastReceivedState.clear();
    }
    else if (m_StateSynchronization == 1 && !m_ReceivedInitialState)
    {
        m_Manager->Log(kNetLogErrorUnlessQuiet, 0,
                       "Received state update for view ID %s but no initial state has ever been sent. Ignoring "
                       "message.\n",
                       m_ViewID.ToString().c_str());
        return;
    }
    bool delta = m_StateSynchronization == 1;
    std::vector<uint8_t>& newState = m_Manager->m_StateScratch;
    if (!delta)
        newState.clear();
    {
        // The inner block ends the packer's life before newState is stored as the base for the
        // next message.
        BitstreamPacker packer(stream, delta ? &newState : nullptr, m_LastReceivedState.data(),
                               m_LastReceivedState.size(), true);
        Serialize(packer, info);
    }
    if (m_Manager->Logs(kNetLogFull))
        m_Manager->Log(kNetLogFull, 0, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    m_LastReceivedState.assign(newState.data(), newState.size());
}

void NetworkManager::AddView(NetworkView& view)
{
    view.SetManager(this);
}

void NetworkManager::RemoveView(NetworkView& view)
{
    // A view that has meanwhile joined another manager is left there.
    if (view.m_Manager == this)
        view.SetManager(nullptr);
}

void NetworkManager::ListView(NetworkView& view)
{
    // Keeps each view in m_AllViews once, even if it is listed twice.
    if (std::find(m_AllViews.begin(), m_AllViews.end(), &view) == m_AllViews.end())
        m_AllViews.push_back(&view);
    UpdateViewList(view);
}

// Removing from both lists first keeps the view in exactly one of them. It is appended at the end,
// so a change of mode also moves it in the sending order.
void NetworkManager::UpdateViewList(NetworkView& view)
{
    auto drop = [&](std::vector<NetworkView*>& list)
    { list.erase(std::remove(list.begin(), list.end(), &view), list.end()); };
    drop(m_SyncViews);
    drop(m_OtherViews);
    if (view.GetStateSynchronization() != 0)
        m_SyncViews.push_back(&view);
    else
        m_OtherViews.push_back(&view);
}

void NetworkManager::DetachViews()
{
    // The pointers are reset directly: SetManager(nullptr) would call UnlistView and erase from
    // m_AllViews while this loop runs over it.
    for (NetworkView* view : m_AllViews)
        view->m_Manager = nullptr;
    m_SyncViews.clear();
    m_OtherViews.clear();
    m_AllViews.clear();
}

void NetworkManager::UnlistView(NetworkView& view)
{
    for (std::vector<NetworkView*>* list : {&m_SyncViews, &m_OtherViews, &m_AllViews})
        list->erase(std::remove(list->begin(), list->end(), &view), list->end());
}

// Tries the view after the last one found before searching. With views A, B and C, finding A sets
// the hint to 1, so B matches at once and moves it to 2. The hint may be outdated after a list
// change, which is why both its range and the ID are checked. Views that are not synchronized are
// searched last and leave the hint alone. A miss is logged and gives null.
NetworkView* NetworkManager::FindView(const NetworkViewID& id)
{
    if (m_FindHint < m_SyncViews.size() && m_SyncViews[m_FindHint]->GetViewID() == id)
        return m_SyncViews[m_FindHint++];
    for (size_t i = 0; i < m_SyncViews.size(); ++i)
    {
        if (m_SyncViews[i]->GetViewID() == id)
        {
            m_FindHint = i + 1;
            return m_SyncViews[i];
        }
    }
    for (NetworkView* view : m_OtherViews)
    {
        if (view->GetViewID() == id)
            return view;
    }
    Log(kNetLogError, 0, "View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str());
    return nullptr;
}

bool NetworkManager::IsMine(const NetworkViewID& id) const
{
    return m_ViewIDAllocator.FindOwner(id) == m_PlayerID;
}

void NetworkManager::ResetViewsOnDisconnect()
{
    for (NetworkView* view : m_AllViews)
        view->ResetNetworkState();
}

// Handles one state message from m_Message. The checks run from the header through the view and
// the player's group to the right to change the view, and each refusal returns before the object
// is touched.
void NetworkManager::ReceiveState(const SystemAddress& sender)
{
    uint8_t id = 0;
    NetworkMessageInfo info;
    if (!m_Message.ReadUInt8(id))
        return;
    // The timestamp is optional. Without it the first byte already is the message ID, and
    // info.timestamp keeps its default of -1.
    if (id == kIdTimestamp)
    {
        uint64_t time = 0;
        if (!m_Message.ReadUInt64(time) || !m_Message.ReadUInt8(id))
            return;
        info.timestamp = static_cast<double>(time) / 1000.0;
    }
    NetworkViewID viewID;
    if ((id != kNetStateUpdate && id != kNetInitialState) || !viewID.Read(m_Message))
    {
        Log(kNetLogErrorUnlessQuiet, 0, "Malformed state update from %s", sender.ToString().c_str());
        return;
    }
    info.viewID = viewID;
    info.sender = GetPlayerIDForAddress(sender);
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
    {
        Log(kNetLogErrorUnlessQuiet, 0, "Received state update for view id' %s' but the NetworkView doesn't exist",
            viewID.ToString().c_str());
        return;
    }
    // A sender who is not a known player is treated like one whose group is switched off.
    PlayerEntry* entry = FindPlayer(sender);
    if (entry == nullptr || (entry->receiveGroups & (1u << view->GetGroup())) == 0)
    {
        Log(kNetLogInfo, 0, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
            viewID.ToString().c_str(), view->GetGroup());
        return;
    }
    if (IsClient())
    {
        // Through a proxy the packets carry the proxy's address, not the server's.
        SystemAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        // The client itself decides the state of its own views, so an update for one of them is
        // dropped, whoever sent it.
        if (view->GetOwnerAddress().binaryAddress != 0)
        {
            Log(kNetLogErrorUnlessQuiet, 0,
                "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        if (m_Packet != nullptr && m_Packet->systemAddress != expected)
        {
            Log(kNetLogErrorUnlessQuiet, 0,
                "State update was received from someone else than the server. Packet was ignored. Sender was %s",
                m_Packet->systemAddress.ToString().c_str());
            return;
        }
    }
    else if (IsServer() && view->GetOwnerAddress() != sender)
    {
        // Safe form: on the server only the view's owner updates it.
        Log(kNetLogErrorUnlessQuiet, 0, "State update for view '%s' from %s, which does not own it, was ignored.",
            viewID.ToString().c_str(), sender.ToString().c_str());
        return;
    }
    view->Unpack(m_Message, info, id);
    // States arrive in view order: the next one is most likely the hint's.
    if (m_FindHint < m_SyncViews.size())
        m_SyncViews[m_FindHint]->PrefetchState();
    if (m_FindHint + 1 < m_SyncViews.size())
        m_SyncViews[m_FindHint + 1]->PrefetchFields();
}
