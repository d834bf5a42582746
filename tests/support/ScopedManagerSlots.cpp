/*
 * Records the game managers and the slots' instance IDs on entry, then on exit deletes managers
 * missing from that record before refilling the slots.
 */
#include "tests/support/ScopedManagerSlots.h"

#include "Runtime/objects/BaseObject.h"

#include <algorithm>

namespace velto::test
{
ScopedManagerSlots::ScopedManagerSlots()
{
    FindAllObjectIDsDerivedFrom(kClassGameManager, m_Before, true);
    for (int i = 0; i < kManagerSlotCount; ++i)
    {
        // An empty slot is recorded as ID 0.
        Object* manager = GetGlobalManager(i);
        m_Slots[i] = manager ? manager->GetInstanceID() : 0;
    }
}

ScopedManagerSlots::~ScopedManagerSlots()
{
    std::vector<InstanceID> now;
    FindAllObjectIDsDerivedFrom(kClassGameManager, now, true);
    for (InstanceID id : now)
    {
        // The binary search needs m_Before in ascending order.
        if (!std::binary_search(m_Before.begin(), m_Before.end(), id))
            DeleteObject(Object::IDToPointer(id));
    }
    for (int i = 0; i < kManagerSlotCount; ++i)
        SetManagerSlot(i, Object::IDToPointer(m_Slots[i]));
}
} // namespace velto::test
