// The tests of this program share one process when run together (ctest runs
// each on its own): managers a test creates, directly or through a scene load
// that fills the manager slots from code, go again when it ends, and the
// slots are put back, so that the next test sees only what it sets up.
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedManagerSlots.h"

#include <gtest/gtest.h>
#include <optional>

namespace
{
class ManagerIsolation : public testing::EmptyTestEventListener
{
public:
    void OnTestStart(const testing::TestInfo&) override { m_Slots.emplace(); }
    void OnTestEnd(const testing::TestInfo&) override { m_Slots.reset(); }

private:
    std::optional<velto::test::ScopedManagerSlots> m_Slots;
};

struct InstallManagerIsolation
{
    InstallManagerIsolation() { testing::UnitTest::GetInstance()->listeners().Append(new ManagerIsolation); }
} gInstallManagerIsolation;
} // namespace
