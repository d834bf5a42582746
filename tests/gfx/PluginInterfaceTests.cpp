// The plug-in interface registry, the graphics interface and the device-event
// callback list.
#include "core/log/CallbackArray.h"
#include "core/log/LogAssert.h"
#include "Runtime/gfx/PluginInterface.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Checks the interface registry, the graphics interface table and the device-event list, which are
// process-wide. The fixture rebuilds the registry and empties the list before a test, so no test
// sees another's entries. Callbacks go in through the graphics interface and are read back from
// GetGlobalCallbacks().deviceEvents, which is cleared again afterwards.
class PluginRegistry : public testing::Test
{
protected:
    void SetUp() override
    {
        DestroyPluginInterfaceRegistry();
        CreatePluginInterfaceRegistry();
        RegisterGraphicsPluginInterface();
        GetGlobalCallbacks().deviceEvents.Clear();
    }
    void TearDown() override { GetGlobalCallbacks().deviceEvents.Clear(); }
};

// Each N gives a separate function, so a callback can be recognised in the list by its address
// alone.
template <int N> void Event(int) {}
} // namespace

TEST_F(PluginRegistry, TheGraphicsIdentifierAnswersTheGraphicsTableAndItsFirstEntryStays)
{
    PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry();
    ASSERT_NE(registry, nullptr);
    auto* graphics = static_cast<GraphicsPluginInterface*>(registry->GetInterface(kGraphicsPluginInterfaceGUID));
    ASSERT_EQ(graphics, &GetGraphicsPluginInterface());
    EXPECT_EQ(graphics->GetRenderer(), 4);

    // Only the address of this local matters. The registry is destroyed at the end of the test,
    // before the local goes out of scope.
    int other = 0;
    registry->RegisterInterface(kGraphicsPluginInterfaceGUID, &other);
    EXPECT_EQ(registry->GetInterface(kGraphicsPluginInterfaceGUID), graphics);

    // Differs from the graphics identifier by one in the low half, so a lookup that compared only
    // the high half would wrongly find the graphics table.
    const PluginInterfaceGUID mine = {kGraphicsPluginInterfaceGUID.high, kGraphicsPluginInterfaceGUID.low + 1};
    EXPECT_EQ(registry->GetInterface(mine), nullptr);
    registry->RegisterInterface(mine, &other);
    EXPECT_EQ(registry->GetInterface(mine), &other);
    // Ordered by the first half, then the second, both unsigned.
    EXPECT_TRUE((PluginInterfaceGUID{1, ~0ull} < PluginInterfaceGUID{2, 0}));
    EXPECT_TRUE((PluginInterfaceGUID{~0ull, 0} < PluginInterfaceGUID{~0ull, 1}));

    DestroyPluginInterfaceRegistry();
    EXPECT_EQ(GetPluginInterfaceRegistry(), nullptr);
}

TEST_F(PluginRegistry, UnregisteringACallbackKeepsTheOthersInOrder)
{
    const GraphicsPluginInterface& graphics = GetGraphicsPluginInterface();
    graphics.RegisterDeviceEventCallback(&Event<1>);
    graphics.RegisterDeviceEventCallback(&Event<2>);
    graphics.RegisterDeviceEventCallback(&Event<3>);
    graphics.UnregisterDeviceEventCallback(&Event<2>);
    // Event<9> was not registered, so removing it must leave the list alone: 3 added, 1 removed, 2
    // left.
    graphics.UnregisterDeviceEventCallback(&Event<9>);
    const DeviceEventCallbackArray& list = GetGlobalCallbacks().deviceEvents;
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.Get(0), &Event<1>);
    EXPECT_EQ(list.Get(1), &Event<3>);
}

namespace
{
// The comma fold registers from left to right: N = 0 to 31 gives Event<100> to Event<131>, so
// index 31 holds Event<131>.
template <int... N> void RegisterAll(std::integer_sequence<int, N...>)
{
    (GetGraphicsPluginInterface().RegisterDeviceEventCallback(&Event<N + 100>), ...);
}
} // namespace

TEST_F(PluginRegistry, AThirtyThirdCallbackIsRefusedAndNotStored)
{
    RegisterAll(std::make_integer_sequence<int, 32>());
    const DeviceEventCallbackArray& list = GetGlobalCallbacks().deviceEvents;
    ASSERT_EQ(list.GetCount(), 32u);
    // Capturing starts once the list is full, so the single expected message can only come from
    // the refused registration.
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
    GetGraphicsPluginInterface().RegisterDeviceEventCallback(&Event<1>);
    EXPECT_EQ(list.GetCount(), 32u);
    EXPECT_EQ(list.Get(31), &Event<131>);
    ASSERT_EQ(log.Count("Callback registration failed. Increase kMaxCallback."), 1u);
    EXPECT_EQ(log.Entries().back().mode, kLogModeErrorFlagged) << "logged as fatal";
}
