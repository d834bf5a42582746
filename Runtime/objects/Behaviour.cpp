#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/IntrusiveListNode.h"

#include "core/memory/MemoryManager.h"

struct BehaviourUpdateList::Walk
{
    size_t cursor; // the next entry to visit
    size_t end;
    Walk* outer;
};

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

// Compaction moves every entry after the first empty one and writes each
// moved behaviour's handle, so it waits until a quarter of the list is empty.
bool WorthCompacting(const BehaviourUpdateList& list)
{
    return list.holes != 0 && list.walks == nullptr && list.holes * 4 >= list.running.size();
}

// Closes up the empty entries, in order, of a list no pass walks.
void Compact(BehaviourUpdateList& list)
{
    size_t kept = 0;
    for (size_t i = 0; i < list.running.size(); ++i)
    {
        const BehaviourUpdateEntry entry = list.running[i];
        if (entry.behaviour == nullptr)
            continue;
        if (kept != i)
        {
            list.running[kept] = entry;
            entry.handle->index = static_cast<uint32_t>(kept);
        }
        ++kept;
    }
    list.running.resize(kept);
    list.holes = 0;
}

// The behaviours that joined go after those running. Under a walk (a pass
// started from inside a pass) they go after what the innermost walk has
// visited, before what the walks have still to visit, and that walk's pass
// visits them.
void Integrate(BehaviourUpdateList& list)
{
    if (WorthCompacting(list))
        Compact(list);
    if (list.added.empty())
        return;
    size_t joined = 0;
    for (const BehaviourUpdateEntry& entry : list.added)
        joined += entry.behaviour != nullptr ? 1 : 0;
    if (joined == 0)
    {
        list.added.clear();
        return;
    }
    const size_t at = list.walks != nullptr ? list.walks->cursor : list.running.size();
    list.running.insert(list.running.begin() + static_cast<std::ptrdiff_t>(at), joined, BehaviourUpdateEntry{});
    if (list.walks != nullptr)
    {
        for (size_t i = at + joined; i < list.running.size(); ++i)
            if (list.running[i].behaviour != nullptr)
                list.running[i].handle->index = static_cast<uint32_t>(i);
        for (BehaviourUpdateList::Walk* walk = list.walks; walk != nullptr; walk = walk->outer)
        {
            if (walk->cursor >= at)
                walk->cursor += joined;
            if (walk->end >= at)
                walk->end += joined;
        }
        ++list.insertions;
    }
    size_t to = at;
    for (const BehaviourUpdateEntry& entry : list.added)
    {
        if (entry.behaviour == nullptr)
            continue;
        list.running[to] = entry;
        entry.handle->index = static_cast<uint32_t>(to);
        entry.handle->added = false;
        ++to;
    }
    list.added.clear();
}

// Entries between a prefetch and their use. A pass over many behaviours
// waits on memory, not on work: the entries come in sequence and carry what a
// direct call reads (the game object, whose activity it checks, and the
// call's target, a script's managed object whose fields its update reads
// first), so both are fetched a few entries ahead without touching the
// behaviour itself: the target's first two lines.
constexpr size_t kFetchThroughAhead = 8;
constexpr size_t kTargetLine = 64;
} // namespace

void BehaviourUpdateHandle::RemoveFromList()
{
    if (list == nullptr)
        return;
    std::vector<BehaviourUpdateEntry>& entries = added ? list->added : list->running;
    entries[index] = BehaviourUpdateEntry{};
    if (!added)
        ++list->holes;
    list = nullptr;
    index = 0;
    added = false;
}

void BehaviourUpdateHandle::SetDirectUpdate(const BehaviourDirectUpdate& direct)
{
    if (list != nullptr)
        (added ? list->added : list->running)[index].direct = direct;
}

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

BehaviourDirectUpdate Behaviour::GetDirectUpdate(BehaviourUpdateKind) const
{
    return BehaviourDirectUpdate{};
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    // The behaviours outlive their lists here and there (shut-down): their
    // handles must not point into freed memory.
    for (auto& entry : m_Lists)
        for (std::vector<BehaviourUpdateEntry>* entries : {&entry.second.running, &entry.second.added})
            for (const BehaviourUpdateEntry& e : *entries)
                if (e.behaviour != nullptr)
                    *e.handle = BehaviourUpdateHandle{};
}

void BaseBehaviourManager::AddBehaviour(Behaviour& behaviour, BehaviourUpdateHandle& handle, int executionOrder)
{
    handle.RemoveFromList();
    BehaviourUpdateList& list = m_Lists[executionOrder];
    handle.list = &list;
    handle.index = static_cast<uint32_t>(list.added.size());
    handle.added = true;
    list.added.push_back(
        BehaviourUpdateEntry{&behaviour, &handle, behaviour.GetDirectUpdate(m_Kind), behaviour.GetGameObjectPtr()});
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Lists)
        Integrate(entry.second);
}

void BaseBehaviourManager::Walk(BehaviourUpdateList& list, UpdateMethod method)
{
    // Inside a walk of the list, what that walk has still to visit is not ours.
    const size_t end = list.walks != nullptr ? list.walks->cursor : list.running.size();
    BehaviourUpdateList::Walk walk{0, end, list.walks};
    list.walks = &walk;
    struct Leave
    {
        BehaviourUpdateList& list;
        BehaviourUpdateList::Walk& walk;
        ~Leave() { list.walks = walk.outer; }
    } leave{list, walk};
    while (walk.cursor < walk.end)
    {
        const size_t i = walk.cursor++;
        // Read again each time: a pass started from a call may move the entries.
        const BehaviourUpdateEntry* entries = list.running.data();
        const size_t size = list.running.size();
        if (i + kFetchThroughAhead < size)
        {
            const BehaviourUpdateEntry& near = entries[i + kFetchThroughAhead];
            if (near.behaviour != nullptr && near.direct.call != nullptr)
            {
                if (const Velto::GameObject* go = near.gameObject)
                    __builtin_prefetch(go->GetActiveCacheAddress());
                if (const char* target = static_cast<const char*>(near.direct.target))
                {
                    __builtin_prefetch(target);
                    __builtin_prefetch(target + kTargetLine);
                }
            }
        }
        const BehaviourUpdateEntry entry = entries[i];
        if (entry.behaviour == nullptr)
            continue;
        if (entry.direct.call != nullptr)
        {
            const Velto::GameObject* go = entry.gameObject;
            VELTO_ASSERT(go == entry.behaviour->GetGameObjectPtr());
            if (go != nullptr && go->GetActiveCache() == 1)
            {
                entry.direct.call(entry.behaviour, entry.direct.target, entry.direct.data);
                continue;
            }
        }
        const uint32_t insertions = list.insertions;
        (entry.behaviour->*method)();
        // The call (a first Start, say) may have made a direct call possible.
        // The entry is still this behaviour's while nothing moved and it did
        // not leave: a behaviour that rejoins goes to the added list.
        if (list.insertions == insertions && list.running[i].behaviour == entry.behaviour)
            list.running[i].direct = entry.behaviour->GetDirectUpdate(m_Kind);
    }
}

void BaseBehaviourManager::CommonUpdate(UpdateMethod method)
{
    IntegrateLists();
    // Orders created during the pass are visited when they sort later; what
    // joins them waits for the next pass.
    for (auto it = m_Lists.begin(); it != m_Lists.end(); ++it)
        Walk(it->second, method);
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
