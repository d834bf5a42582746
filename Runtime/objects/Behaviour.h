#pragma once
// Components that can be switched on and off, and the four update managers
// whose lists they join while running. A behaviour runs when it is enabled and
// its game object is active in the hierarchy.
#include "Runtime/objects/GameObject.h"

#include <cstdint>
#include <map>
#include <vector>

class Behaviour;

// An intrusive node of a circular doubly linked list (the render-object and
// GUI lists); list heads have no behaviour.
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

// Which update method a manager's passes call.
enum BehaviourUpdateKind : int
{
    kBehaviourUpdate,
    kBehaviourFixedUpdate,
    kBehaviourLateUpdate,
};

// A call an update pass may make in place of the behaviour's virtual update
// method: call(behaviour, target, data), made only while the behaviour's game
// object has its activity cached as active (else the virtual method runs and
// decides). A behaviour offers one (GetDirectUpdate) only while it does what
// its update method would, and takes it back (through its handles'
// SetDirectUpdate) as soon as that stops being so.
typedef void (*BehaviourDirectFunction)(Behaviour* behaviour, void* target, const void* data);
struct BehaviourDirectUpdate // 24 bytes
{
    BehaviourDirectFunction call = nullptr;
    void* target = nullptr;
    const void* data = nullptr;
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
    // What an update pass of the kind may call instead (see BehaviourDirectUpdate).
    virtual BehaviourDirectUpdate GetDirectUpdate(BehaviourUpdateKind kind) const;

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

struct BehaviourUpdateList;

// A behaviour's place in one update manager: the list of its execution order
// and its index there. Embedded in the behaviour, one per manager it joins.
struct BehaviourUpdateHandle // 16 bytes
{
    BehaviourUpdateList* list = nullptr;
    uint32_t index = 0;
    bool added = false; // joined since the last pass began

    bool IsInList() const { return list != nullptr; }
    void RemoveFromList();
    void SetDirectUpdate(const BehaviourDirectUpdate& direct);
};

struct BehaviourUpdateEntry // 48 bytes
{
    Behaviour* behaviour; // null: it left
    BehaviourUpdateHandle* handle;
    BehaviourDirectUpdate direct;
    // The behaviour's game object, fixed while it is in a list: a pass reads
    // its active flag without touching the behaviour.
    const Velto::GameObject* gameObject;
};
static_assert(sizeof(BehaviourUpdateEntry) == 48);

// The behaviours of one execution order, packed so that a pass reads its
// entries in sequence: those running, in order (one that left while a pass
// walked the list stays as an empty entry until no pass does), and those that
// joined since the last pass began.
struct BehaviourUpdateList
{
    struct Walk; // a pass in progress over the list
    std::vector<BehaviourUpdateEntry> running;
    std::vector<BehaviourUpdateEntry> added;
    uint32_t holes = 0;      // empty entries in running
    uint32_t insertions = 0; // times entries moved up under a walk
    Walk* walks = nullptr;   // innermost first
};

class BaseBehaviourManager
{
public:
    explicit BaseBehaviourManager(BehaviourUpdateKind kind) : m_Kind(kind) {}
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    virtual void Update() = 0;

    // Joins the added list of the order (leaving its list first), with the
    // direct call the behaviour offers for this manager's kind.
    void AddBehaviour(Behaviour& behaviour, BehaviourUpdateHandle& handle, int executionOrder);
    void IntegrateLists();
    size_t GetExecutionOrderCount() const { return m_Lists.size(); }
    BehaviourUpdateKind GetKind() const { return m_Kind; }

protected:
    typedef void (Behaviour::*UpdateMethod)();
    void CommonUpdate(UpdateMethod method);

private:
    void Walk(BehaviourUpdateList& list, UpdateMethod method);

    BehaviourUpdateKind m_Kind;
    std::map<int, BehaviourUpdateList> m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    BehaviourManager() : BaseBehaviourManager(kBehaviourUpdate) {}
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    FixedBehaviourManager() : BaseBehaviourManager(kBehaviourFixedUpdate) {}
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    LateBehaviourManager() : BaseBehaviourManager(kBehaviourLateUpdate) {}
    void Update() override;
};

class UpdateManager : public BaseBehaviourManager
{
public:
    UpdateManager() : BaseBehaviourManager(kBehaviourUpdate) {}
    void Update() override;
};

BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
