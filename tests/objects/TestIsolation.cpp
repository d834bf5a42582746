// The tests of this program share one process when run together (ctest runs
// each on its own): managers a test creates, directly or through a scene load
// that fills the manager slots from code, go again when it ends, and the
// slots are put back, so that the next test sees only what it sets up.
#include "Runtime/objects/GameManager.h"
#include "tests/objects/ObjectTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
class ManagerIsolation : public testing::EmptyTestEventListener
{
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        m_Before.clear();
        FindAllObjectIDsDerivedFrom(kClassGameManager, m_Before, true);
        for (int i = 0; i < kManagerSlotCount; ++i)
        {
            Object* manager = GetGlobalManager(i);
            m_Slots[i] = manager ? manager->GetInstanceID() : 0;
        }
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        std::vector<InstanceID> now;
        FindAllObjectIDsDerivedFrom(kClassGameManager, now, true);
        for (InstanceID id : now)
        {
            if (!std::binary_search(m_Before.begin(), m_Before.end(), id))
                DeleteObject(Object::IDToPointer(id));
        }
        for (int i = 0; i < kManagerSlotCount; ++i)
            SetManagerSlot(i, Object::IDToPointer(m_Slots[i]));
    }

private:
    std::vector<InstanceID> m_Before;
    InstanceID m_Slots[kManagerSlotCount] = {};
};

struct InstallManagerIsolation
{
    InstallManagerIsolation() { testing::UnitTest::GetInstance()->listeners().Append(new ManagerIsolation); }
} gInstallManagerIsolation;
} // namespace
