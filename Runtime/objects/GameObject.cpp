/*
 * Links game objects and their components in both directions, and runs activation, message
 * delivery and repair over the component list. A list entry pairs a class ID with a pointer, so
 * lookups by class can work on IDs alone. The effective active state is cached from the object's
 * own flag and its parents; a change walks down the transform children, deactivates components on
 * the spot and queues the others to be awakened after the walk. Active objects sit in one of two
 * circular lists, tagged or untagged. Class bits and message interest are derived from the
 * component list and need a refresh when it changes.
 */
#include "Runtime/objects/GameObject.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/AwakeFromLoadQueue.h"
#include "Runtime/objects/ComponentRequirements.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/IntrusiveListNode.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"

namespace Velto
{
namespace
{
// Null before InitializeClass and after CleanupClass; UpdateActiveList tests for that and then
// leaves the object unlisted.
ActiveGameObjectLists* gActiveLists = nullptr;

// An empty circular list is a head that points to itself, which is the end condition CleanupClass
// loops on. The null owner tells a head from the node of a game object.
void InitListHead(GameObjectListNode& head)
{
    head.next = &head;
    head.prev = &head;
    head.owner = nullptr;
}

InstanceID IDOf(const Component* component)
{
    return component ? component->GetInstanceID() : 0;
}
} // namespace

void GameObjectListNode::Unlink()
{
    velto::intrusive_list::Unlink(*this);
}

void GameObjectListNode::InsertBefore(GameObjectListNode& position)
{
    velto::intrusive_list::InsertBefore(*this, position);
}

ActiveGameObjectLists* GetActiveGameObjectLists()
{
    return gActiveLists;
}

VELTO_IMPLEMENT_OBJECT_CLASS(GameObject)

uint64_t GameObject::s_HierarchyEdits = 0;

// A second call keeps the existing lists, since nodes may already be linked to their heads.
void GameObject::InitializeClass()
{
    if (gActiveLists != nullptr)
        return;
    gActiveLists = velto::NewWithLabel<ActiveGameObjectLists>(kMemBaseObject);
    InitListHead(gActiveLists->tagged);
    InitListHead(gActiveLists->untagged);
}

void GameObject::CleanupClass()
{
    if (gActiveLists != nullptr)
    {
        // Unlink whatever is still listed so that no node points at freed heads.
        for (GameObjectListNode* head : {&gActiveLists->tagged, &gActiveLists->untagged})
        {
            while (head->next != head)
                head->next->Unlink();
        }
        velto::DeleteWithLabel(gActiveLists, kMemBaseObject);
        gActiveLists = nullptr;
    }
    CleanupMessageHandlerRegistry();
}

// The active cache starts as unknown, so the first IsActive call computes it. The object joins no
// active list here; that waits for UpdateActiveList.
GameObject::GameObject(MemoryLabel label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Component(label), m_Layer(0), m_Tag(0), m_IsActive(false),
      m_ActiveCache(kActiveUnknown), m_IsDestroying(false), m_IsActivating(false), m_MessageInterest(0)
{
    m_ActiveNode.next = nullptr;
    m_ActiveNode.prev = nullptr;
    m_ActiveNode.owner = this;
}

GameObject::~GameObject()
{
    m_Name.Release();
    m_Component.clear_dealloc();
    NoteHierarchyEdit();
}

void GameObject::OnBeforeDestroy()
{
    // Main thread, under the object lock: leave the active lists. When the
    // game object is deleted on its own, surviving components forget it; in a
    // hierarchy destruction its components went first and may already be gone.
    m_ActiveNode.Unlink();
    if (!m_IsDestroying)
    {
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].component;
            if (component != nullptr && component->GetGameObjectPtr() == this)
                component->SetGameObjectInternal(nullptr);
        }
    }
    m_Component.clear();
    NoteHierarchyEdit();
}

// Brings the derived data in line with the component list just loaded. The components themselves
// are not awakened here.
void GameObject::PostLoad(int mode)
{
    (void)mode;
    UpdateComponentClassBits();
    UpdateMessageInterest();
    UpdateActiveList();
}

// Leaves the name, the components and the active flag as they are.
void GameObject::Reset()
{
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.Set(name, GetMemoryLabel());
}

void GameObject::SetHideFlags(int flags)
{
    Object::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component != nullptr)
            m_Component[i].component->SetHideFlags(flags);
    }
}

// The full way to add a component. The entry, the class bits and the back pointer are in place
// before PostLoad runs, so the component can already find its game object and its siblings there.
// The message goes out after PostLoad, and since the new entry is already listed, the component
// can receive the news of its own arrival.
void GameObject::AttachComponent(Component& component)
{
    ComponentPair pair = {component.GetCachedClassID(), &component};
    m_Component.push_back(pair);
    NoteHierarchyEdit();
    UpdateComponentClassBits();
    component.SetHideFlags(GetHideFlags());
    component.SetGameObjectInternal(this);
    component.PostLoad(IsActive() ? kPostLoadActivated : kPostLoadAddedInactive);
    MessageData data = MessageData::Pointer(&component, kClassComponent);
    SendMessage(kOnDidAddComponent, data);
    UpdateMessageInterest();
}

// Does only the bookkeeping of AttachComponent: hide flags, PostLoad, the message and the message
// interest are left out.
void GameObject::AddComponentSilently(Component& component)
{
    ComponentPair pair = {component.GetCachedClassID(), &component};
    m_Component.push_back(pair);
    NoteHierarchyEdit();
    UpdateComponentClassBits();
    component.SetGameObjectInternal(this);
}

// The index must be valid. The component is detached but not deleted, and the caller decides what
// becomes of it; MakeTransformUnique deletes it right after. The entry is gone before the message
// is sent, so the news reaches the remaining components and not the removed one.
void GameObject::RemoveComponentAtIndex(int index)
{
    Component* component = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    NoteHierarchyEdit();
    UpdateComponentClassBits();
    if (component != nullptr)
    {
        component->SetGameObjectInternal(nullptr);
        MessageData data = MessageData::Pointer(component, kClassComponent);
        SendMessage(kOnDidRemoveComponent, data);
    }
    UpdateMessageInterest();
}

// Compares pointers, so a null argument finds the first empty entry, if there is one. The result
// is -1 when nothing matches.
int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component == component)
            return static_cast<int>(i);
    }
    return -1;
}

// Compares the class IDs stored in the list and does not touch the components, so a match on an
// empty entry gives back null.
Component* GameObject::FindComponentExact(ClassID classID) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.classID == classID)
            return pair.component;
    }
    return nullptr;
}

Component* GameObject::FindComponentDerivedFrom(ClassID classID) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (IsDerivedFrom(pair.classID, classID))
            return pair.component;
    }
    return nullptr;
}

// Builds the summary that lets FindComponentDerivedFrom skip its walk. The size is stored last
// with release order, so a reader whose acquire load sees this size also sees the bits written
// before it.
void GameObject::UpdateComponentClassBits()
{
    uint64_t bits = 0;
    for (const ComponentPair& pair : m_Component)
        bits |= ClassBit(pair.classID);
    InvalidateComponentClassBits();
    __atomic_store_n(&m_ComponentClassBits, bits, __ATOMIC_RELAXED);
    __atomic_store_n(&m_ComponentClassBitsSize, static_cast<uint32_t>(m_Component.size()), __ATOMIC_RELEASE);
}

// derivedBits must come from DerivedClassBits for the same classID, because a class whose bit is
// missing would be passed over. The summary is used only while its recorded size equals the length
// of the list; otherwise it counts as stale and the walk decides.
Component* GameObject::FindComponentDerivedFrom(ClassID classID, uint64_t derivedBits) const
{
    // No component class among those derived from classID: nothing to find.
    if (__atomic_load_n(&m_ComponentClassBitsSize, __ATOMIC_ACQUIRE) == m_Component.size() &&
        (__atomic_load_n(&m_ComponentClassBits, __ATOMIC_RELAXED) & derivedBits) == 0)
        return nullptr;
    // A matching bit is only a quick first test, and IsDerivedFrom gives the final answer.
    for (const ComponentPair& pair : m_Component)
    {
        if ((derivedBits & ClassBit(pair.classID)) != 0 && IsDerivedFrom(pair.classID, classID))
            return pair.component;
    }
    return nullptr;
}

// Tests all kClassCount classes on every call, so the result is worth keeping for repeated lookups
// of one class.
uint64_t GameObject::DerivedClassBits(ClassID classID)
{
    uint64_t bits = 0;
    for (int derived = 0; derived < kClassCount; ++derived)
        if (IsDerivedFrom(static_cast<ClassID>(derived), classID))
            bits |= ClassBit(static_cast<ClassID>(derived));
    return bits;
}

int GameObject::CountDerivedComponents(ClassID classID) const
{
    int count = 0;
    for (const ComponentPair& pair : m_Component)
    {
        if (IsDerivedFrom(pair.classID, classID))
            ++count;
    }
    return count;
}

// Returns the first attached component that conflicts with classID, that is, one derived from a
// class in its conflict set. A component of classID itself counts only if that set covers it. Null
// means there is no conflict.
Component* GameObject::FindComponentOfAnyClass(ClassID classID) const
{
    const SortedClassIDSet& conflicts = GetConflictingComponentClasses(classID);
    if (conflicts.empty())
        return nullptr;
    for (const ComponentPair& pair : m_Component)
    {
        for (ClassID conflict : conflicts)
        {
            if (IsDerivedFrom(pair.classID, conflict))
                return pair.component;
        }
    }
    return nullptr;
}

// MakeTransformUnique moves the transform to index 0, so after that repair the walk ends at the
// first entry.
Transform* GameObject::GetTransformPtr() const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (IsTransformClassID(pair.classID))
            return static_cast<Transform*>(pair.component);
    }
    return nullptr;
}

// Copies layer, tag, active flag and name, but no components. The cache is reset rather than
// copied because the target may hang under a different parent. The active lists are not updated
// here.
void GameObject::CopySettingsTo(const GameObject& source, GameObject& target)
{
    target.m_Layer = source.m_Layer;
    target.m_Tag = source.m_Tag;
    target.m_IsActive = source.m_IsActive;
    target.m_ActiveCache = kActiveUnknown;
    target.m_Name.Assign(source.m_Name);
}

void GameObject::MarkComponentsReachable(GenericSlowGarbageCollector& collector)
{
    for (const ComponentPair& pair : m_Component)
        MarkReachableForCollector(IDOf(pair.component), collector);
}

// Active means that the object's own flag is set, that it is not persistent, and that its parent,
// if it has one, is active too. The answer is cached at each level on the way up, so later calls
// return at once until the cache is reset.
bool GameObject::IsActive() const
{
    if (m_ActiveCache != kActiveUnknown)
        return m_ActiveCache != 0;
    // Objects of asset files, such as prefabs, are never active.
    const bool result = m_IsActive && !IsPersistent();
    // This value stands when there is no parent or the object is inactive by itself. Otherwise the
    // parent's answer replaces it: an object with its flag set under an inactive parent goes from
    // 1 here to 0 below.
    m_ActiveCache = result ? 1 : 0;
    Transform* transform = GetTransformPtr();
    if (transform == nullptr || transform->GetParent() == nullptr ||
        transform->GetParent()->GetGameObjectPtr() == nullptr)
        return result;
    if (!result)
        return false;
    const bool parentActive = transform->GetParent()->GetGameObjectPtr()->IsActive();
    m_ActiveCache = parentActive ? 1 : 0;
    return parentActive;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(kNormalDeactivate);
}

// Sets the object's own flag even when a parent keeps it inactive. In that case the cache is 0
// before and after, the walk finds no change and no component is awakened; the flag takes effect
// once the parent becomes active.
void GameObject::Activate()
{
    if (IsActive())
        return;
    m_IsActive = true;
    ActivateAwakeRecursivelyWithQueue(kNormalDeactivate);
}

// An object that a parent already keeps inactive only loses its own flag, since its components
// have nothing left to switch off.
void GameObject::Deactivate(int deactivationMode)
{
    if (!IsActive())
    {
        m_IsActive = false;
        return;
    }
    m_IsActive = false;
    ActivateAwakeRecursivelyWithQueue(deactivationMode);
}

// An unknown cache means that no state has been computed yet, so there is nothing to compare with
// and the next query works it out.
void GameObject::ReevaluateActive()
{
    if (m_ActiveCache != kActiveUnknown)
        ActivateAwakeRecursivelyWithQueue(kNormalDeactivate);
}

// Recomputes the state of this object and everything below it, and acts on those whose state
// changed. The object's own cache is renewed before the children are visited, because a child's
// IsActive reads its parent's cached answer.
void GameObject::ActivateAwakeRecursively(int deactivationMode, AwakeFromLoadQueue& queue)
{
    VELTO_FAIL_IF_MODE(m_IsActivating, "GameObject is already being activated or deactivated.", kLogModeError,
                       GetInstanceID());
    // Stays set until the end of the walk, so a nested call for the same object, for instance from
    // a component's Deactivate, meets the check above.
    m_IsActivating = true;

    bool changed;
    bool nowActive;
    if (m_ActiveCache == kActiveUnknown)
    {
        // Without an earlier state there is nothing to compare, so this counts as a change and the
        // components are either queued or deactivated.
        nowActive = IsActive();
        changed = true;
    }
    else
    {
        // The old value has to be saved before the reset, because IsActive would otherwise return
        // the cached answer and no change would ever show.
        const bool wasActive = m_ActiveCache != 0;
        m_ActiveCache = kActiveUnknown;
        nowActive = IsActive();
        changed = nowActive != wasActive;
    }

    if (Transform* transform = GetTransformPtr())
    {
        // Children first: a deactivated hierarchy tells its deepest objects first.
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                child->ActivateAwakeRecursively(deactivationMode, queue);
        }
    }

    if (changed)
    {
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].component;
            if (component == nullptr)
                continue;
            if (nowActive)
            {
                // Components to be awakened are only queued here, while deactivation in the other
                // branch happens at once.
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
            else
            {
                component->Deactivate(deactivationMode);
            }
        }
        if (nowActive)
            UpdateActiveList();
        else
            m_ActiveNode.Unlink();
    }
    m_IsActivating = false;
}

// Awakens the queued components after the whole walk, when every object below already has its new
// state and the activation guards are down again.
void GameObject::ActivateAwakeRecursivelyWithQueue(int deactivationMode)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    ActivateAwakeRecursively(deactivationMode, queue);
    queue.AwakeAllWithMode(kPostLoadActivated, false);
}

// Unlinking first means that a listed object changes lists instead of being linked twice. Tag 0
// goes to the untagged list and other tags to the tagged one; an inactive object ends up in
// neither.
void GameObject::UpdateActiveList()
{
    m_ActiveNode.Unlink();
    if (gActiveLists == nullptr || !IsActive())
        return;
    m_ActiveNode.InsertBefore(m_Tag != 0 ? gActiveLists->tagged : gActiveLists->untagged);
}

void GameObject::SetLayer(int layer)
{
    // The cast lets one comparison cover both ends of the range: -1 becomes 4294967295 and fails
    // just as 32 does.
    VELTO_FAIL_IF(static_cast<unsigned>(layer) >= 32u,
                  "A game object can only be in one layer. The layer needs to be in the range [0...31]");
    m_Layer = static_cast<uint32_t>(layer);
    SendMessage(kOnLayersChanged);
}

// An unlisted object is left alone, because UpdateActiveList reads the tag when the object next
// becomes active.
void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    if (m_ActiveNode.IsLinked())
        UpdateActiveList();
}

void GameObject::WillDestroyGameObject()
{
    // Its components go while the list still names them.
    NoteHierarchyEdit();
    // Set before the components are told. From here on Component::OnBeforeDestroy leaves the list
    // untouched, and UpdateMessageInterest keeps the interest at zero.
    m_IsDestroying = true;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component != nullptr)
            m_Component[i].component->WillBeDestroyed();
    }
}

// Combines the interests of all components: masks 1 and 4 give 5.
int GameObject::RecomputeMessageInterest() const
{
    int mask = 0;
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr)
            mask |= pair.component->GetMessageInterest();
    }
    return mask;
}

void GameObject::UpdateMessageInterest()
{
    const int old = m_MessageInterest;
    // Cleared before the destruction test, so an object that is going away is left with no
    // interest at all.
    m_MessageInterest = 0;
    if (m_IsDestroying)
        return;
    m_MessageInterest = RecomputeMessageInterest();
    if (m_MessageInterest == old)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component != nullptr)
            m_Component[i].component->SetMessageInterest(m_MessageInterest);
    }
}

// Delivers to the components from index first onwards whose class has a handler for the message.
// The receivers share one MessageData, so what a handler writes there is seen by the next.
void GameObject::SendMessageFrom(const EngineMessage& message, MessageData& data, size_t first)
{
    if (!HasMessageHandlerRegistry() || message.messageID < 0)
        return;
    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    // The length is read again after every delivery: handlers may add or
    // remove components, or destroy this game object (then it stops).
    // Looked up only when some object left the ID map during the delivery:
    // a transform change reaches every component below a moving body.
    const InstanceID self = GetInstanceID();
    uint64_t removals = Object::GetInstanceIDMapRemovalCount();
    // The receivers are asked for at once, so that their misses overlap.
    for (size_t i = first; i < m_Component.size(); ++i)
    {
        if (registry.HasBit(m_Component[i].classID, message.messageID))
            __builtin_prefetch(m_Component[i].component);
    }
    for (size_t i = first; i < m_Component.size(); ++i)
    {
        // Copied by value because a handler may change the list, and a reference into it could
        // then point at freed or shifted entries.
        const ComponentPair pair = m_Component[i];
        if (pair.component == nullptr || !registry.HasBit(pair.classID, message.messageID))
            continue;
        registry.GetClassHandlers(pair.classID).HandleMessage(pair.component, message.messageID, &data);
        if (Object::GetInstanceIDMapRemovalCount() != removals)
        {
            if (Object::IDToPointer(self) != this)
                return;
            removals = Object::GetInstanceIDMapRemovalCount();
        }
    }
}

// Delivers nothing. The registry bit only says that the class has a handler, so the handler is
// then asked about this very component, and the first yes ends the search.
bool GameObject::WillHandleMessage(const EngineMessage& message)
{
    if (!HasMessageHandlerRegistry() || message.messageID < 0)
        return false;
    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const ComponentPair pair = m_Component[i];
        if (pair.component != nullptr && registry.HasBit(pair.classID, message.messageID) &&
            registry.GetClassHandlers(pair.classID).WillHandleMessage(pair.component, message.messageID))
            return true;
    }
    return false;
}

namespace
{
// found counts the transforms met, including those merged away. It stays 0 when one had to be
// added, and it is 2 when a persistent object was refused.
struct UniqueTransformResult
{
    int found = 0;
    bool merged = false;
    bool refusedPersistent = false;
};

// Reduces the transforms of a game object to one and puts it in front. Two of the same class merge
// into the earlier one. With Transform then RectTransform, the first merges into the second; with
// RectTransform then Transform, the first survives unless preferLater is set. Once two classes
// have been merged, further transforms go into the survivor whatever their class.
UniqueTransformResult MakeTransformUnique(GameObject& go, bool preferLater, bool allowPersistent)
{
    UniqueTransformResult result;
    GameObject::Container& list = go.GetComponentContainer();
    Transform* survivor = nullptr;
    bool mergedDifferentClasses = false;
    size_t i = 0;
    while (i < list.size())
    {
        if (!IsTransformClassID(list[i].classID) || list[i].component == nullptr)
        {
            ++i;
            continue;
        }
        Transform* candidate = static_cast<Transform*>(list[i].component);
        ++result.found;
        if (survivor == nullptr)
        {
            survivor = candidate;
            ++i;
            continue;
        }
        // The second transform triggers this before any merge, so a refused object keeps its list
        // exactly as it was.
        if (go.IsPersistent() && !allowPersistent)
        {
            result.refusedPersistent = true;
            return result;
        }
        if (candidate->GetClassID() == survivor->GetClassID() || mergedDifferentClasses)
        {
            MergeTransformInto(*candidate, *survivor, false);
            // The index is not advanced after this, because the removal moves the next entry into
            // position i.
            go.RemoveComponentAtIndex(static_cast<int>(i));
            DeleteObject(candidate);
        }
        else if (survivor->GetClassID() == kClassRectTransform && !preferLater)
        {
            MergeTransformInto(*candidate, *survivor, true);
            go.RemoveComponentAtIndex(static_cast<int>(i));
            DeleteObject(candidate);
            mergedDifferentClasses = true;
        }
        else
        {
            // Here the later transform wins. The data has to move across before the earlier one is
            // deleted.
            MergeTransformInto(*survivor, *candidate, true);
            go.RemoveComponentAtIndex(go.GetComponentIndex(survivor));
            DeleteObject(survivor);
            survivor = candidate;
            mergedDifferentClasses = true;
            // Removing the earlier survivor shifted the entries down, so the position is looked up
            // again: with the two at 0 and 1, the candidate is now at 0 and the walk goes on at 1.
            i = static_cast<size_t>(go.GetComponentIndex(candidate)) + 1;
        }
        result.merged = true;
    }

    if (survivor == nullptr)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!", go.GetInstanceID());
        AddComponentUnchecked(go, kClassTransform, nullptr, nullptr);
        survivor = go.GetTransformPtr();
    }
    if (survivor != nullptr)
    {
        // Swaps the transform with the first entry and leaves the others in place: X, Y, T becomes
        // T, Y, X.
        const int index = go.GetComponentIndex(survivor);
        if (index > 0)
        {
            ComponentPair first = list[0];
            list[0] = list[index];
            list[index] = first;
        }
    }
    // Also covers the entries that CheckConsistency erased directly from the list before it came
    // here.
    go.UpdateComponentClassBits();
    return result;
}
} // namespace

// True only if exactly one transform was there to begin with. A merged or newly added one gives
// false, although the object then has a single transform.
bool GameObject::EnsureUniqueTransform(bool preferLater, bool allowPersistent)
{
    return MakeTransformUnique(*this, preferLater, allowPersistent).found == 1;
}

// Repairs the component list in steps whose order matters. Empty entries must be gone before the
// class IDs are read from the components, and the class IDs must be right before the last step
// looks for transforms by them.
void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    NoteHierarchyEdit();
    const InstanceID selfID = GetInstanceID();

    // 1. Duplicate entries of one component.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        for (size_t j = i + 1; j < m_Component.size();)
        {
            // Empty entries all have ID 0, so several of them count as duplicates here and only
            // the first is left for the next step. The index j stays put after an erase because
            // the next entry has moved into its place.
            if (IDOf(m_Component[j].component) == IDOf(m_Component[i].component))
            {
                ErrorStringObject(FormatString("Object %s (named '%s') has multiple entries of the same %s "
                                               "component. Removing it!",
                                               GetClassName(), GetName(), ClassIDToName(m_Component[i].classID)),
                                  selfID);
                m_Component.erase(m_Component.begin() + j);
            }
            else
            {
                ++j;
            }
        }
    }

    // 2. Components that are gone and cannot be loaded.
    for (size_t i = 0; i < m_Component.size();)
    {
        const ComponentPair pair = m_Component[i];
        const InstanceID id = IDOf(pair.component);
        if (pair.component != nullptr && IsInstanceIDLiveOrLoadable(id))
        {
            ++i;
            continue;
        }
        // Entries of this class are dropped without an error message; the others are reported.
        if (pair.classID == kClassSilentlyDroppedComponent)
            UnloadObjectByInstanceID(id);
        else
            ErrorStringObject(FormatString("Component %s could not be loaded when loading game object. "
                                           "Cleaning up!",
                                           ClassIDToName(pair.classID)),
                              selfID);
        m_Component.erase(m_Component.begin() + i);
    }

    // 3. Class IDs from the components themselves.
    for (ComponentPair& pair : m_Component)
        pair.classID = pair.component->GetCachedClassID();

    // 4. Back references.
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].component;
        // A component without a game object is adopted, since this list names it. One that points
        // to another game object is dropped from this list and keeps its reference.
        if (component->GetGameObjectPtr() == nullptr)
        {
            component->SetGameObjectInternal(this);
            ErrorStringObject(
                FormatString("Component (%s) has a broken GameObject reference. Fixing!", component->GetClassName()),
                selfID);
        }
        else if (component->GetGameObjectPtr() != this)
        {
            ErrorStringObject(FormatString("Failed to load component (%s)! Removing it!", component->GetClassName()),
                              selfID);
            component->SetHideFlags(61);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        ++i;
    }

    // 5. One transform, in front.
    const UniqueTransformResult result = MakeTransformUnique(*this, false, false);
    if (result.refusedPersistent)
        ErrorStringObject("Prefab has multiple Transform components! Removing them automatically would not be safe.",
                          selfID);
    else if (result.found > 1 && result.merged)
        ErrorStringObject("GameObject has multiple Transform components! Merged into single one.", selfID);
}

// Repairs the list in a single pass. Unlike CheckConsistency it does not ask whether a component
// can still be loaded, and it does not merge transforms.
void GameObject::CheckLoadedComponents()
{
    NoteHierarchyEdit();
    const InstanceID selfID = GetInstanceID();
    for (size_t i = 0; i < m_Component.size();)
    {
        // A component that could not be read leaves an empty entry, which
        // every walk of the list would meet: dropped.
        Component* component = m_Component[i].component;
        if (component == nullptr)
        {
            ErrorStringObject(FormatString("Component %s could not be loaded when loading game object. "
                                           "Cleaning up!",
                                           ClassIDToName(m_Component[i].classID)),
                              selfID);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        bool repeated = false;
        // Compares with the entries before this one only, so the first of several equal entries
        // stays.
        for (size_t j = 0; j < i && !repeated; ++j)
            repeated = m_Component[j].component == component;
        if (repeated)
        {
            ErrorStringObject(FormatString("Object %s (named '%s') has multiple entries of the same %s "
                                           "component. Removing it!",
                                           GetClassName(), GetName(), component->GetClassName()),
                              selfID);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        if (component->GetGameObjectPtr() == nullptr)
        {
            component->SetGameObjectInternal(this);
            ErrorStringObject(
                FormatString("Component (%s) has a broken GameObject reference. Fixing!", component->GetClassName()),
                selfID);
        }
        else if (component->GetGameObjectPtr() != this)
        {
            ErrorStringObject(FormatString("Failed to load component (%s)! Removing it!", component->GetClassName()),
                              selfID);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        m_Component[i].classID = component->GetCachedClassID();
        ++i;
    }
}

// Component.

VELTO_IMPLEMENT_OBJECT_CLASS(Component)

Component::Component(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode), m_GameObject(nullptr)
{
}

Component::~Component() {}

void Component::OnBeforeDestroy()
{
    // Normally the destroy path detached us already; never leave a dangling
    // entry in a game object that outlives us. A game object that is being
    // destroyed keeps its list until it goes itself.
    if (m_GameObject != nullptr && !m_GameObject->IsDestroying())
    {
        // The entry is erased directly, so no removal message is sent. The class bits keep the old
        // size, for instance 3 against 2 entries left, and that mismatch makes
        // FindComponentDerivedFrom walk the list instead of relying on them.
        GameObject::Container& list = m_GameObject->GetComponentContainer();
        const int index = m_GameObject->GetComponentIndex(this);
        if (index >= 0)
            list.erase(list.begin() + index);
    }
    m_GameObject = nullptr;
}

// Trusts the component's own reference and adds the missing entry through AttachComponent, which
// also runs PostLoad and sends the message. CheckLoadedGameObject settles the same mismatch the
// other way, by clearing the reference.
void Component::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) >= 0)
        return;
    ErrorStringObject(
        FormatString("CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName()),
        m_GameObject->GetInstanceID());
    m_GameObject->AttachComponent(*this);
}

void Component::CheckLoadedGameObject()
{
    // A transform whose game object did not load at all: out of the
    // hierarchy, where every walk expects a game object.
    if (m_GameObject == nullptr && IsDerivedFromClassID(kClassTransform))
    {
        Transform& transform = static_cast<Transform&>(*this);
        // A transform without parent and children is in no hierarchy, so there is nothing to
        // unlink and nothing to report.
        if (transform.GetParent() == nullptr && transform.GetChildrenCount() == 0)
            return;
        ErrorStringObject("A Transform has no GameObject. Removing it from its hierarchy!", GetInstanceID());
        transform.UnlinkFromHierarchy();
        return;
    }
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) >= 0)
        return;
    ErrorStringObject(FormatString("GameObject '%s' (instance ID %d) does not reference component %s. Clearing the "
                                   "component's GameObject reference!",
                                   m_GameObject->GetName(), m_GameObject->GetInstanceID(), GetClassName()),
                      GetInstanceID());
    m_GameObject = nullptr;
    // A transform without its game object must not stay in a hierarchy that
    // walks expect game objects in.
    if (IsDerivedFromClassID(kClassTransform))
        static_cast<Transform*>(this)->UnlinkFromHierarchy();
}

// A component has no name of its own while attached: it shows that of its game object, and its
// class name when detached.
const char* Component::GetName() const
{
    return m_GameObject ? m_GameObject->GetName() : GetClassName();
}

// Renames the game object, so all components attached to it show the new name. Without a game
// object the call does nothing.
void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

// Passes the message to the game object and so to its components in general, not just to this one.
// A detached component drops it.
void Component::SendMessage(const EngineMessage& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessage(message, data);
}

void Component::MarkGameObjectReachable(GenericSlowGarbageCollector& collector)
{
    MarkReachableForCollector(m_GameObject ? m_GameObject->GetInstanceID() : 0, collector);
}
} // namespace Velto

Velto::GameObject* DynamicCastToGameObject(Object* obj)
{
    return dynamic_instanceid_cast<Velto::GameObject>(obj);
}
