#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/IntrusiveListNode.h"

#include "Runtime/core/memory/MemoryManager.h"

void BehaviourListNode::RemoveFromList()
{
    velto::intrusive_list::Unlink(*this);
}

void BehaviourListNode::InsertBefore(BehaviourListNode& position)
{
    velto::intrusive_list::InsertBefore(*this, position);
}

void BehaviourListNode::MakeEmptyHead()
{
    prev = this;
    next = this;
    behaviour = nullptr;
}

namespace
{
BehaviourManager* gBehaviourManager = nullptr;
FixedBehaviourManager* gFixedBehaviourManager = nullptr;
LateBehaviourManager* gLateBehaviourManager = nullptr;
UpdateManager* gUpdateManager = nullptr;

BehaviourListNode* NewHead()
{
    BehaviourListNode* head = velto::NewWithLabel<BehaviourListNode>(kMemBaseObject);
    head->MakeEmptyHead();
    return head;
}

// Takes over a running list; each visited node goes back to the end of the
// running list before its behaviour is called, so nodes may leave or join
// during the pass without disturbing it.
class SafeListIterator
{
public:
    SafeListIterator(BehaviourListNode& running, BehaviourPassHints& hints) : m_Running(running), m_Hints(hints)
    {
        m_Head.MakeEmptyHead();
        if (running.IsEmptyHead())
            return;
        m_Head.next = running.next;
        m_Head.prev = running.prev;
        m_Head.next->prev = &m_Head;
        m_Head.prev->next = &m_Head;
        running.MakeEmptyHead();
    }
    ~SafeListIterator()
    {
        // Anything not visited (the pass ended early) goes back to the running list.
        while (!m_Head.IsEmptyHead())
            m_Head.next->InsertBefore(m_Running);
        m_Hints.count = m_Visited < m_Hints.capacity ? m_Visited : m_Hints.capacity;
        // A longer pass than the record holds: the next one records it all.
        if (m_Visited > m_Hints.capacity)
        {
            const uint32_t capacity = m_Visited + m_Visited / 4;
            void* grown = VELTO_REALLOC(kMemBaseObject, m_Hints.entries, sizeof(BehaviourPassHint) * capacity);
            if (grown != nullptr)
            {
                m_Hints.entries = static_cast<BehaviourPassHint*>(grown);
                m_Hints.capacity = capacity;
            }
        }
    }

    Behaviour* Next()
    {
        if (m_Head.IsEmptyHead())
            return nullptr;
        BehaviourListNode* node = m_Head.next;
        node->InsertBefore(m_Running);
        Behaviour* behaviour = node->behaviour;
        // The list's order seldom changes between frames: what the last pass
        // met this far ahead is most likely what this one meets there.
        const uint32_t index = m_Visited++;
        if (index + kHintDistance < m_Hints.count)
        {
            const BehaviourPassHint& ahead = m_Hints.entries[index + kHintDistance];
            __builtin_prefetch(ahead.node);
            __builtin_prefetch(ahead.behaviour);
            __builtin_prefetch(static_cast<const char*>(ahead.behaviour) + 64);
            __builtin_prefetch(ahead.gameObjectActivity);
            __builtin_prefetch(ahead.scriptingObject);
        }
        if (index < m_Hints.capacity && behaviour != nullptr)
        {
            const Velto::GameObject* go = behaviour->GetGameObjectPtr();
            m_Hints.entries[index] = BehaviourPassHint{node, behaviour, go ? go->GetActiveCacheAddress() : nullptr,
                                                       behaviour->GetScriptingObject()};
        }
        // A pass over many behaviours waits on memory, not on work: fetch
        // ahead in steps, so each read below finds what an earlier call
        // asked for (nodes three ahead, behaviours two ahead, what the next
        // behaviour's call reads).
        BehaviourListNode* n1 = m_Head.next;
        if (n1 != &m_Head)
        {
            if (const Behaviour* b1 = n1->behaviour)
            {
                __builtin_prefetch(b1->GetGameObjectPtr());
                __builtin_prefetch(b1->GetScriptingObject());
            }
            BehaviourListNode* n2 = n1->next;
            if (n2 != &m_Head)
            {
                __builtin_prefetch(n2->next);
                // A behaviour keeps what its update reads in its first two lines.
                __builtin_prefetch(n2->behaviour);
                __builtin_prefetch(reinterpret_cast<const char*>(n2->behaviour) + 64);
            }
        }
        return behaviour;
    }

private:
    // Behaviours between a hint's prefetch and its use: enough to cover a
    // miss that walks the page tables at a few nanoseconds per behaviour.
    static constexpr uint32_t kHintDistance = 4;

    BehaviourListNode& m_Running;
    BehaviourPassHints& m_Hints;
    BehaviourListNode m_Head;
    uint32_t m_Visited = 0;
};
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(Behaviour)

Behaviour::Behaviour(MemoryLabel label, ObjectCreationMode mode)
    : Velto::Component(label, mode), m_Enabled(1), m_AddedToManagers(false)
{
}

Behaviour::~Behaviour() {}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateEnabledState(IsActive());
}

void Behaviour::UpdateEnabledState(bool active)
{
    if (active)
    {
        if (m_AddedToManagers == (m_Enabled != 0))
            return;
        if (m_Enabled != 0)
        {
            m_AddedToManagers = true;
            RegisterWithManagers();
        }
        else
        {
            m_AddedToManagers = false;
            UnregisterFromManagers();
        }
    }
    else if (m_AddedToManagers)
    {
        m_AddedToManagers = false;
        UnregisterFromManagers();
    }
}

void Behaviour::PostLoad(int mode)
{
    Super::PostLoad(mode);
    UpdateEnabledState(IsActive());
}

void Behaviour::Deactivate(int deactivationMode)
{
    (void)deactivationMode;
    if (m_AddedToManagers)
    {
        m_AddedToManagers = false;
        UnregisterFromManagers();
    }
}

void Behaviour::InitializeClass()
{
    if (gBehaviourManager != nullptr)
        return;
    gBehaviourManager = velto::NewWithLabel<BehaviourManager>(kMemBaseObject);
    gFixedBehaviourManager = velto::NewWithLabel<FixedBehaviourManager>(kMemBaseObject);
    gLateBehaviourManager = velto::NewWithLabel<LateBehaviourManager>(kMemBaseObject);
    gUpdateManager = velto::NewWithLabel<UpdateManager>(kMemBaseObject);
}

void Behaviour::CleanupClass()
{
    velto::DeleteWithLabel(gBehaviourManager, kMemBaseObject);
    velto::DeleteWithLabel(gFixedBehaviourManager, kMemBaseObject);
    velto::DeleteWithLabel(gLateBehaviourManager, kMemBaseObject);
    velto::DeleteWithLabel(gUpdateManager, kMemBaseObject);
    gBehaviourManager = nullptr;
    gFixedBehaviourManager = nullptr;
    gLateBehaviourManager = nullptr;
    gUpdateManager = nullptr;
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    // The behaviours' nodes are not touched; only our heads go. Detach the
    // heads from their rings so surviving nodes do not point into freed memory.
    for (auto& entry : m_Lists)
    {
        for (BehaviourListNode* head : {entry.second.running, entry.second.added})
        {
            while (!head->IsEmptyHead())
                head->next->RemoveFromList();
            velto::DeleteWithLabel(head, kMemBaseObject);
        }
        VELTO_FREE(kMemBaseObject, entry.second.hints.entries);
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    auto it = m_Lists.find(executionOrder);
    if (it == m_Lists.end())
        it = m_Lists.emplace(executionOrder, Lists{NewHead(), NewHead(), {}}).first;
    node.RemoveFromList();
    node.InsertBefore(*it->second.added);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Lists)
    {
        BehaviourListNode& added = *entry.second.added;
        BehaviourListNode& running = *entry.second.running;
        while (!added.IsEmptyHead())
            added.next->InsertBefore(running);
    }
}

void BaseBehaviourManager::CommonUpdate(UpdateMethod method)
{
    IntegrateLists();
    // Orders created during the pass are visited when they sort later.
    for (auto it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        SafeListIterator iterator(*it->second.running, it->second.hints);
        while (Behaviour* behaviour = iterator.Next())
            (behaviour->*method)();
    }
}

void BehaviourManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::LateUpdate);
}

void UpdateManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

BehaviourManager& GetBehaviourManager()
{
    return *gBehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *gFixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return *gLateBehaviourManager;
}

UpdateManager& GetUpdateManager()
{
    return *gUpdateManager;
}
