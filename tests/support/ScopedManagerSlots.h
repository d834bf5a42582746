#pragma once
// Gives the manager slots back as a scope found them: managers made while it
// lasted (directly, or by a scene load that fills empty slots from code) are
// destroyed and every slot holds again what it held, so that tests sharing a
// process see only what each sets up.
#include "Runtime/objects/GameManager.h"

#include <vector>

namespace velto::test
{
class ScopedManagerSlots
{
public:
    ScopedManagerSlots();
    ~ScopedManagerSlots();
    ScopedManagerSlots(const ScopedManagerSlots&) = delete;
    ScopedManagerSlots& operator=(const ScopedManagerSlots&) = delete;

private:
    std::vector<InstanceID> m_Before;
    InstanceID m_Slots[kManagerSlotCount] = {};
};
} // namespace velto::test
