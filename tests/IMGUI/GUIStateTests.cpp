/*
 * Checks how GUIState hands out control IDs, moves keyboard focus with Tab, filters events and
 * owns the current event. IDs are remembered in an ObjectGUIState list between a begin and an end
 * call, so a later pass that asks in the same order gets the same IDs back. The same lists record
 * which controls take keyboard focus, and the Tab search walks them. The last test follows the
 * ownership of an event record that came from outside.
 */
#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIState.h"

namespace
{
// Spans one GUI pass by scope: the constructor sets the event type before it begins, and the
// destructor ends the pass. The braces in the tests therefore decide when a pass is over.
struct Pass
{
    GUIState& gui;
    Pass(GUIState& g, ObjectGUIState& list, int64_t type) : gui(g)
    {
        gui.GetEvent().type = type;
        gui.BeginOnGUI(list);
    }
    ~Pass() { gui.EndOnGUI(); }
};

// The order of the hints matters, since IDs are matched in the order they are asked for.
std::vector<int32_t> Ask(GUIState& gui, std::initializer_list<int32_t> hints, int32_t focus = 0)
{
    std::vector<int32_t> ids;
    for (int32_t h : hints)
        ids.push_back(gui.GetControlID(h, focus, nullptr));
    return ids;
}
} // namespace

TEST(GUIControlIDs, RepeatedHintsMatchInOrderAndLateHintsGetNewIDs)
{
    GUIState gui;
    ObjectGUIState list;
    std::vector<int32_t> first, second;
    {
        Pass p(gui, list, kGUIEventLayout);
        first = Ask(gui, {5, 5, 7});
    }
    {
        Pass p(gui, list, kGUIEventRepaint);
        second = Ask(gui, {5, 5, 7});
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first[0], first[1]);
    {
        // 7 first moves the cursor behind it: the 5 asked next is new.
        Pass p(gui, list, kGUIEventRepaint);
        const std::vector<int32_t> ids = Ask(gui, {7, 5});
        EXPECT_EQ(ids[0], first[2]);
        EXPECT_NE(ids[1], first[0]);
        EXPECT_NE(ids[1], first[1]);
    }
    // Outside OnGUI the shared counter hands out fresh IDs.
    const int32_t outside = gui.GetControlID(5, 0, nullptr);
    EXPECT_EQ(gui.GetControlID(5, 0, nullptr), outside + 1);
    // A used event answers -1 without touching the list.
    Pass p(gui, list, kGUIEventUsed);
    EXPECT_EQ(gui.GetControlID(5, 0, nullptr), -1);
}

TEST(GUIControlIDs, TabTargetsWalkFocusableControlsAcrossLists)
{
    GUIState gui;
    ObjectGUIState a, b, none;
    std::vector<int32_t> idsA, idsB;
    // Tab targets are worked out from what the lists recorded in their last pass, so each new
    // keyboard focus needs all three passes run again.
    auto run = [&](int32_t keyboard) {
        gui.keyboardControl = keyboard;
        {
            Pass p(gui, a, kGUIEventKeyDown);
            idsA = Ask(gui, {1, 2, 3}, 1);
            gui.GetControlID(9, 2, nullptr); // not focusable
        }
        {
            Pass p(gui, b, kGUIEventKeyDown);
            idsB = Ask(gui, {1, 2}, 1);
        }
        {
            Pass p(gui, none, kGUIEventKeyDown);
            Ask(gui, {4}, 0);
        }
    };
    run(0);
    const std::vector<ObjectGUIState*> lists = {&a, &b, &none};
    // With no focused control the search starts at an end: forward finds the first focusable
    // control, backward the last one of the last list that has any.
    EXPECT_EQ(SelectTabTarget(lists, 1), idsA[0]);
    EXPECT_EQ(SelectTabTarget(lists, -1), idsB[1]);
    run(idsA[1]);
    EXPECT_EQ(SelectTabTarget(lists, 1), idsA[2]);
    EXPECT_EQ(SelectTabTarget(lists, -1), idsA[0]);
    run(idsA[2]); // last of a: on to b
    EXPECT_EQ(SelectTabTarget(lists, 1), idsB[0]);
    run(idsB[1]); // last of the last list: wraps to the first
    EXPECT_EQ(SelectTabTarget(lists, 1), idsA[0]);
    EXPECT_EQ(SelectTabTarget({&none}, 1), 0);
}

TEST(GUIEventFilter, TypesByEnabledClipAndHotControl)
{
    GUIState gui;
    struct Case
    {
        int32_t type;
        int32_t enabled;
        int32_t inClip;
        int32_t hot;
        int32_t control;
        int32_t plain;
        int32_t forControl;
    };
    const int32_t I = kGUIEventIgnore;
    // While control 7 is hot, a type 3 event reaches it even outside the clip and is ignored for
    // control 8. A type 4 event goes by keyboard focus instead and reaches control 5.
    const Case cases[] = {
        {0, 1, 1, 0, 8, 0, 0},  {0, 1, 0, 0, 8, I, I},  {0, 0, 1, 0, 8, I, I},  {7, 0, 0, 0, 8, 7, 7},
        {8, 0, 1, 0, 8, 8, 8},  {12, 0, 1, 0, 8, 12, 12}, {3, 1, 0, 7, 7, 3, 3}, {3, 1, 0, 7, 8, 3, I},
        {4, 1, 0, 7, 8, 4, I},  {4, 1, 0, 7, 5, 4, 4},  {6, 0, 1, 7, 7, I, I},  {7, 0, 0, 7, 8, 7, 7},
        {16, 1, 0, 0, 8, I, I}, {9, 0, 1, 0, 8, I, I},
    };
    gui.keyboardControl = 5;
    for (const Case& c : cases)
    {
        gui.enabled = c.enabled;
        gui.clip.mouseInClip = c.inClip;
        gui.shared->hotControl = c.hot;
        SCOPED_TRACE(testing::Message() << "type " << c.type << " enabled " << c.enabled << " clip " << c.inClip
                                        << " hot " << c.hot << " control " << c.control);
        if (c.hot == 0)
        {
            // The plain column counts only in rows without a hot control.
            EXPECT_EQ(GetFilteredEventType(gui, c.type), c.plain);
        }
        EXPECT_EQ(GetEventTypeForControl(gui, c.type, c.control), c.forControl);
    }
}

TEST(GUINativeEvent, ARecordGivenUpWhileCurrentIsTakenOverNotLeftDangling)
{
    GUIState gui;
    // Not deleted here, because the state takes ownership when it adopts the record.
    EventData* script = new EventData();
    script->commandName = "held";
    gui.SetNativeEvent(script);
    EXPECT_FALSE(gui.OwnsEvent());
    // The script event's owner releases it: the state keeps it alive.
    EXPECT_TRUE(gui.AdoptEvent(script));
    EXPECT_TRUE(gui.OwnsEvent());
    EventData next;
    next.SetType(kGUIEventRepaint);
    gui.SetEvent(next);
    EXPECT_EQ(gui.GetEvent().GetType(), kGUIEventRepaint);
    // Records that are not current are the owner's to free.
    EventData other;
    // This record lives on the stack, so it must not be taken over.
    EXPECT_FALSE(gui.AdoptEvent(&other));
}
