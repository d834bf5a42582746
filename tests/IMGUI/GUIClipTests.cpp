/*
 * Checks the stack of clip rectangles that immediate-mode GUI code pushes and pops while it
 * handles an event. Each test puts an event into a GUIState, begins the clip stack, pushes
 * rectangles, and reads back the mouse position and the top entry. Pushes and pops have to balance
 * before the end call, and a mismatch shows up as a logged error, which the tests capture. Two
 * more tests cover the clip texture matrix and the refusal of a singular GUI matrix.
 */
#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIClip.h"
#include "tests/support/ScopedLogCapture.h"

using velto::test::ScopedLogCapture;

#include <cmath>

namespace
{
// The event has to be in place before the begin call, because the clip stack works on the mouse
// position of the current event.
void StartClip(GUIState& gui, int64_t type, float mx, float my, float dx = 0, float dy = 0)
{
    EventData e;
    e.type = type;
    e.mousePositionX = mx;
    e.mousePositionY = my;
    e.deltaX = dx;
    e.deltaY = dy;
    gui.SetEvent(e);
    GUIClipBegin(gui);
}
} // namespace

TEST(GUIClipStack, PushedRectsClipAndMoveTheMouseIntoLocalCoordinates)
{
    GUIState gui;
    StartClip(gui, kGUIEventMouseDown, 30, 50);
    EXPECT_FLOAT_EQ(gui.GetEvent().mousePositionY, 50);
    GUIClipPush(gui, Rectf(0, 0, 100, 100), Vector2f(0, -30), Vector2f(0, 0), false);
    // The scroll offset is subtracted from the mouse position: 50 - (-30) = 80.
    EXPECT_FLOAT_EQ(gui.GetEvent().mousePositionY, 80);
    EXPECT_TRUE(gui.clip.mouseInClip);
    // Entirely left of its parent: no width, scroll reduced, mouse never in.
    GUIClipPush(gui, Rectf(-50, 0, 20, 20), Vector2f(0, 0), Vector2f(0, 0), false);
    // A reference into the entry list, valid only until the pop below.
    const GUIClipEntry& cut = gui.clip.entries.back();
    EXPECT_FLOAT_EQ(cut.physicalRect.width, 0);
    EXPECT_FLOAT_EQ(cut.scrollOffset.x, -50);
    EXPECT_FALSE(gui.clip.mouseInClip);
    GUIClipPop(gui);
    GUIClipPop(gui);
    EXPECT_FLOAT_EQ(gui.GetEvent().mousePositionY, 50);
    ScopedLogCapture log;
    GUIClipEnd(gui);
    EXPECT_TRUE(log.Messages().empty());
}

TEST(GUIClipStack, UnbalancedStacksLogAndStayUsable)
{
    struct Case
    {
        int64_t type;
        int pushes;
        int pops;
        const char* message;
    };
    // The first two rows leave the same two pushes open: a repaint reports them, while a used
    // event ends quietly.
    const Case cases[] = {
        {kGUIEventRepaint, 2, 0, "GUI Error: You are pushing more GUIClips than you are popping."},
        {kGUIEventUsed, 2, 0, nullptr},
        {kGUIEventRepaint, 0, 1, "Invalid GUIClip stack popping"},
    };
    for (const Case& c : cases)
    {
        GUIState gui;
        StartClip(gui, c.type, 5, 5);
        for (int i = 0; i < c.pushes; ++i)
            GUIClipPush(gui, Rectf(1, 1, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
        ScopedLogCapture log;
        for (int i = 0; i < c.pops; ++i)
            GUIClipPop(gui);
        GUIClipEnd(gui);
        if (c.message == nullptr)
            EXPECT_TRUE(log.Messages().empty());
        else
            EXPECT_TRUE(log.Contains(c.message)) << c.message;
        // The next begin starts from a whole stack.
        StartClip(gui, kGUIEventRepaint, 5, 5);
        EXPECT_EQ(gui.clip.entries.size(), 1u);
    }
    // No begin call was made, so the stack is empty and both the push and the end have something
    // to report.
    GUIState empty;
    empty.GetEvent().SetType(kGUIEventRepaint);
    ScopedLogCapture log;
    GUIClipPush(empty, Rectf(0, 0, 1, 1), Vector2f(0, 0), Vector2f(0, 0), false);
    GUIClipEnd(empty);
    EXPECT_TRUE(log.Contains("GUIClip pushing empty stack not allowed."));
    EXPECT_TRUE(log.Contains("GUI Error: You are popping more GUIClips than you are pushing."));
}

TEST(GUIClipStack, WheelDeltaSurvivesPushesWhileMouseDeltaFollowsTheOrigin)
{
    GUIState gui;
    StartClip(gui, kGUIEventScrollWheel, 40, 40, 0, 3);
    GUIClipPush(gui, Rectf(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_FLOAT_EQ(gui.GetEvent().deltaY, 3);
    GUIState drag;
    StartClip(drag, kGUIEventMouseDrag, 40, 40, 4, 3);
    GUIClipPush(drag, Rectf(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_FLOAT_EQ(drag.GetEvent().deltaX, 4);
    // The new origin at 10 moves the position, 40 - 10 = 30, but the distance dragged stays 4.
    EXPECT_FLOAT_EQ(drag.GetEvent().mousePositionX, 30);
}

TEST(GUIClipStack, ClipTextureMatrixMapsTheVisibleRectOntoInnerTexels)
{
    const Matrix4x4f m = GUIClipTextureMatrix(Rectf(10, 20, 100, 50));
    auto map = [&](float x, float y) { return Vector2f(m.Get(0, 0) * x + m.Get(0, 3), m.Get(1, 1) * y + m.Get(1, 3)); };
    // The rectangle maps to 1/16 up to 15/16 instead of 0 to 1. In x the scale is 0.875 / 100 and
    // the offset -0.025, so 10 gives 0.0875 - 0.025 = 0.0625.
    EXPECT_FLOAT_EQ(map(10, 20).x, 0.0625f);
    EXPECT_FLOAT_EQ(map(110, 70).y, 0.9375f);
    // A width of zero isn't caught: the division yields infinity.
    EXPECT_TRUE(std::isinf(GUIClipTextureMatrix(Rectf(0, 0, 0, 10)).Get(0, 0)));
}

TEST(GUIClipStack, ASingularMatrixIsRefusedWithAWarning)
{
    GUIState gui;
    StartClip(gui, kGUIEventLayout, 0, 0);
    Matrix4x4f flat = Matrix4x4f::identity;
    flat.Get(2, 2) = 0.0f;
    ScopedLogCapture log;
    GUIClipSetMatrix(gui, flat);
    EXPECT_TRUE(log.Contains("Ignoring invalid matrix assinged to GUI.matrix"));
    // The refused matrix leaves the earlier one in place.
    EXPECT_FLOAT_EQ(gui.clip.matrix.Get(2, 2), 1.0f);
}
