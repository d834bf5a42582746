/*
 * Checks that the event queue drops empty events, keeps its order when one is removed from the
 * middle, and pops from the front.
 */
#include <gtest/gtest.h>

#include "Runtime/objects/GUIEventManager.h"

namespace
{
EventData Event(int64_t type, int button)
{
    EventData e;
    e.type = type;
    e.button = button;
    e.commandName = "cmd" + std::to_string(button);
    return e;
}
} // namespace

TEST(GUIEventManager, QueueDropsRemovesInOrderAndPops)
{
    GUIEventManager queue;
    queue.QueueEvent(EventData());
    queue.QueueEvent(Event(kGUIEventNone, 9));
    EXPECT_EQ(queue.GetEventCount(), 0u);
    for (int i = 0; i < 3; ++i)
        queue.QueueEvent(Event(kGUIEventMouseDown, i));
    // Removal closes the gap: buttons 0, 1, 2 become 0, 2.
    queue.RemoveEvent(1);
    ASSERT_EQ(queue.GetEventCount(), 2u);
    EXPECT_EQ(queue.GetEvent(0).button, 0);
    EXPECT_EQ(queue.GetEvent(1).button, 2);

    EventData out = Event(kGUIEventMouseUp, 7);
    ASSERT_TRUE(queue.PopEvent(out));
    EXPECT_EQ(out.button, 0);
    EXPECT_EQ(out.commandName, "cmd0");
    queue.Clear();
    // Refilled with known values to show that a failed pop leaves the caller's event untouched.
    out = Event(kGUIEventMouseUp, 7);
    EXPECT_FALSE(queue.PopEvent(out));
    EXPECT_EQ(out.button, 7);
    EXPECT_EQ(out.commandName, "cmd7");
}
