#pragma once
// Components that can be switched on and off, and the four update lists they
// join while running. A behaviour runs when it is enabled and its game object
// is active in the hierarchy.
#include "Runtime/objects/GameObject.h"

#include <cstdint>
#include <map>

class Behaviour;

// An intrusive node of a circular doubly linked list; list heads have no
// behaviour. A behaviour embeds one node per list it can join.
struct BehaviourListNode
{
    BehaviourListNode* prev = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* behaviour = nullptr;

    bool IsInList() const { return next != nullptr; }
    void RemoveFromList();
    // Links this node just before position (at the end when position is a head).
    void InsertBefore(BehaviourListNode& position);
    void MakeEmptyHead();
    bool IsEmptyHead() const { return next == this; }
};

class Behaviour : public Velto::Component
{
    VELTO_OBJECT_CLASS(Behaviour, Velto::Component, kClassBehaviour, "Behaviour", true)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Behaviour(MemoryLabel label, ObjectCreationMode mode);
    ~Behaviour() override;

    void PostLoad(int mode) override;
    void Deactivate(int deactivationMode) override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    virtual void RegisterWithManagers() = 0;
    virtual void UnregisterFromManagers() = 0;

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManagers() const { return m_AddedToManagers; }
    void UpdateEnabledState(bool active);

    static void InitializeClass();
    static void CleanupClass();

    // "m_Enabled": UInt8 (meta flags 0x101), then aligned to 4.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
        transfer.Align();
    }

protected:
    uint8_t m_Enabled;
    bool m_AddedToManagers;
};

// What one update pass visited, in order: the next pass fetches that far
// ahead of its walk. Only ever prefetched, never read through, so entries of
// behaviours that left or died since are harmless.
struct BehaviourPassHint // 32 bytes
{
    const void* node;
    const void* behaviour;
    const void* gameObjectActivity; // what a script's update asks its game object
    const void* scriptingObject;
};
static_assert(sizeof(BehaviourPassHint) == 32);

struct BehaviourPassHints
{
    BehaviourPassHint* entries = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    virtual void Update() = 0;

    // Joins the added list of the order (unlinking the node first).
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    void IntegrateLists();
    size_t GetExecutionOrderCount() const { return m_Lists.size(); }

protected:
    typedef void (Behaviour::*UpdateMethod)();
    void CommonUpdate(UpdateMethod method);

private:
    struct Lists
    {
        BehaviourListNode* running;
        BehaviourListNode* added;
        BehaviourPassHints hints;
    };
    std::map<int, Lists> m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
