#pragma once
// Game objects and their components. The transform is always the first
// component; the transform hierarchy gives game objects their parents.
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/SharedString.h"
#include "Runtime/objects/serialize/TransferFlags.h"

#include <cstdint>

class Transform;
class AwakeFromLoadQueue;
class GenericSlowGarbageCollector;

namespace Velto
{
class Component;
class GameObject;

// One entry of a game object's component list: the class ID is a copy of the
// component's cached class ID, so class queries need not touch the component.
struct ComponentPair
{
    ClassID classID;
    Component* component;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(classID, "first");
        transfer.TransferPPtr(component, "second");
    }
};

// A node of one of the two lists of active game objects.
struct GameObjectListNode
{
    GameObjectListNode* next;
    GameObjectListNode* prev;
    GameObject* owner;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
    void InsertBefore(GameObjectListNode& position);
};

// Deactivation modes passed to Component::Deactivate.
enum DeactivationMode : int
{
    kNormalDeactivate = 0,
    kDeprecatedDeactivateToggleForLevelLoad = 1,
    kDestroying = 2,
};

class GameObject : public EditorExtension
{
    VELTO_OBJECT_CLASS(GameObject, EditorExtension, kClassGameObject, "GameObject", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    typedef dynamic_array<ComponentPair> Container;

    GameObject(MemoryLabel label, ObjectCreationMode mode);
    ~GameObject() override;

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(int flags) override;

    static void InitializeClass();
    static void CleanupClass();

    // Version 4. The component list is left out when cloning (kPerformUnloadDependencyTracking).
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(4);
        if constexpr (requires { transfer.IsReading(); })
        {
            if (transfer.IsReading())
                InvalidateComponentClassBits();
        }
        else
            InvalidateComponentClassBits();
        if (!(transfer.GetFlags() & kPerformUnloadDependencyTracking))
            transfer.Transfer(m_Component, "m_Component", 0x10041);
        transfer.Transfer(m_Layer, "m_Layer");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Tag, "m_Tag");
        transfer.Transfer(m_IsActive, "m_IsActive");
        // Up to version 3 the flag of an asset file's game object was not
        // kept: it counts as set.
        if constexpr (requires { transfer.IsStoredVersionAtMost(3); })
        {
            if (transfer.IsStoredVersionAtMost(3) && IsPersistent())
                m_IsActive = true;
        }
    }

    // Component list.
    void AttachComponent(Component& component);
    void AddComponentSilently(Component& component);
    void RemoveComponentAtIndex(int index);
    int GetComponentIndex(const Component* component) const;
    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    Component& GetComponentAtIndex(int index) const { return *m_Component[index].component; }
    ClassID GetComponentClassIDAtIndex(int index) const { return m_Component[index].classID; }
    // Changes made through the list itself leave the class summary unknown
    // (queries walk) until UpdateComponentClassBits or the next change here.
    Container& GetComponentContainer()
    {
        InvalidateComponentClassBits();
        return m_Component;
    }
    const Container& GetComponentContainer() const { return m_Component; }

    Component* FindComponentExact(ClassID classID) const;
    Component* FindComponentDerivedFrom(ClassID classID) const;
    // The same with DerivedClassBits(classID) given: a game object whose
    // component classes share no bit with them is answered without a walk.
    Component* FindComponentDerivedFrom(ClassID classID, uint64_t derivedBits) const;
    // One bit per class ID modulo 64: of every class derived from classID.
    static uint64_t DerivedClassBits(ClassID classID);
    static uint64_t ClassBit(ClassID classID) { return uint64_t(1) << (static_cast<uint32_t>(classID) & 63u); }
    // Recomputes the summary of the component classes (ClassBit of each).
    void UpdateComponentClassBits();
    int CountDerivedComponents(ClassID classID) const;
    Component* FindComponentOfAnyClass(ClassID classID) const;
    Transform* GetTransformPtr() const;
    Transform& GetTransform() const { return *GetTransformPtr(); }
    template <class T> T* QueryComponent() const { return static_cast<T*>(FindComponentDerivedFrom(T::kClassID)); }

    static void CopySettingsTo(const GameObject& source, GameObject& target);
    void MarkComponentsReachable(GenericSlowGarbageCollector& collector);

    // Activation.
    bool IsActive() const;
    bool IsSelfActive() const { return m_IsActive; }
    void SetSelfActive(bool active) { m_IsActive = active; }
    void SetActive(bool active);
    void Activate();
    void Deactivate(int deactivationMode);
    void ReevaluateActive();
    void ActivateAwakeRecursively(int deactivationMode, AwakeFromLoadQueue& queue);
    void ActivateAwakeRecursivelyWithQueue(int deactivationMode);
    bool IsActivating() const { return m_IsActivating; }
    void UpdateActiveList();
    int GetActiveCache() const { return m_ActiveCache; }
    // Where the cached answer lives, for passes that fetch it ahead.
    const void* GetActiveCacheAddress() const { return &m_ActiveCache; }
    const void* GetComponentListAddress() const { return &m_Component; }
    void ClearActiveCache() { m_ActiveCache = kActiveUnknown; }

    uint32_t GetLayer() const { return m_Layer; }
    void SetLayer(int layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);

    bool IsDestroying() const { return m_IsDestroying; }
    void WillDestroyGameObject();

    int GetMessageInterest() const { return m_MessageInterest; }
    void UpdateMessageInterest();
    int RecomputeMessageInterest() const;

    // Messages to the components, in list order.
    void SendMessage(const EngineMessage& message, MessageData& data) { SendMessageFrom(message, data, 0); }
    void SendMessage(const EngineMessage& message)
    {
        MessageData empty;
        SendMessage(message, empty);
    }
    // The same from the component at index first on.
    void SendMessageFrom(const EngineMessage& message, MessageData& data, size_t first);
    bool WillHandleMessage(const EngineMessage& message);

    // Counts the edits of every component list, children list and father
    // link (from any thread): what a walk keeps about a hierarchy holds while
    // the count stays. Paths that hand a list out writable count as edits.
    static uint64_t GetHierarchyEditCount() { return __atomic_load_n(&s_HierarchyEdits, __ATOMIC_RELAXED); }
    static void NoteHierarchyEdit() { __atomic_fetch_add(&s_HierarchyEdits, 1, __ATOMIC_RELAXED); }

    // Keeps exactly one transform, at the front; true when exactly one was found.
    bool EnsureUniqueTransform(bool preferLater, bool allowPersistent);

    // After a load, once the listed components are read: drops repeated
    // entries and entries whose component names another game object, takes
    // back components that name none, and takes the class IDs from the
    // components. A file may say anything; destruction relies on the list.
    void CheckLoadedComponents();

    GameObjectListNode& GetActiveListNode() { return m_ActiveNode; }

    enum : uint8_t
    {
        kActiveUnknown = 255,
    };

private:
    static constexpr uint32_t kUnknownClassBits = 0xffffffffu;
    static uint64_t s_HierarchyEdits;
    // Every path that may edit the list comes here.
    void InvalidateComponentClassBits()
    {
        __atomic_store_n(&m_ComponentClassBitsSize, kUnknownClassBits, __ATOMIC_RELAXED);
        NoteHierarchyEdit();
    }

    Container m_Component;
    // ClassBit of every component's class, valid while the list has
    // m_ComponentClassBitsSize entries (else kUnknownClassBits).
    uint64_t m_ComponentClassBits = 0;
    uint32_t m_ComponentClassBitsSize = kUnknownClassBits;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    mutable uint8_t m_ActiveCache;
    bool m_IsDestroying;
    bool m_IsActivating;
    int m_MessageInterest;
    SharedString m_Name;
    GameObjectListNode m_ActiveNode;
};

class Component : public EditorExtension
{
    VELTO_OBJECT_CLASS(Component, EditorExtension, kClassComponent, "Component", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Component(MemoryLabel label, ObjectCreationMode mode);
    ~Component() override;

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override { (void)mode; }
    void CheckConsistency() override;
    const char* GetName() const override;
    void SetName(const char* name) override;

    // Added operations.
    virtual int GetMessageInterest() const { return 0; }
    virtual void SetMessageInterest(int mask) { (void)mask; }
    virtual void WillBeDestroyed() {}
    virtual void Deactivate(int deactivationMode) { (void)deactivationMode; }

    // The owner reference is left out when cloning (kPerformUnloadDependencyTracking).
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        if (!(transfer.GetFlags() & kPerformUnloadDependencyTracking))
            transfer.TransferPPtr(m_GameObject, "m_GameObject", 0x10041);
    }

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    // For prefetching ahead of a walk over many components.
    const void* GetGameObjectPtrAddress() const { return &m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    void SetGameObjectInternal(GameObject* go)
    {
        GameObject::NoteHierarchyEdit();
        m_GameObject = go;
    }
    // After a load, once the game object is read: a component its game
    // object does not list belongs to none (it would dangle when that game
    // object goes). A transform left without a game object leaves its
    // hierarchy too.
    void CheckLoadedGameObject();
    bool IsActive() const { return m_GameObject != nullptr && m_GameObject->IsActive(); }
    Transform* GetTransformPtr() const { return m_GameObject ? m_GameObject->GetTransformPtr() : nullptr; }
    Transform& GetTransform() const { return m_GameObject->GetTransform(); }

    void SendMessage(const EngineMessage& message, MessageData& data);
    void SendMessage(const EngineMessage& message)
    {
        MessageData empty;
        SendMessage(message, empty);
    }
    void MarkGameObjectReachable(GenericSlowGarbageCollector& collector);

private:
    GameObject* m_GameObject;
};

// The lists of active game objects: tagged first, then untagged.
struct ActiveGameObjectLists
{
    GameObjectListNode tagged;
    GameObjectListNode untagged;
};
ActiveGameObjectLists* GetActiveGameObjectLists();
} // namespace Velto

Velto::GameObject* DynamicCastToGameObject(Object* obj);

inline bool IsTransformClassID(ClassID classID)
{
    return classID == kClassTransform || classID == kClassRectTransform;
}
