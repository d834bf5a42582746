// Canvas groups: the alpha clamp, the inherited alpha product with disabled
// and parent-ignoring groups, and the notification the renderers below get.
#include "tests/player/PlayerTestSupport.h"
#include "tests/ui/UITestSupport.h"

#include <limits>

using namespace ui_test;
using UI::CanvasGroup;

namespace
{
// Builds small object hierarchies with the shared UI fixture and checks how a canvas group's alpha
// is stored, combined and announced. Setters are called on live groups, while the states they
// cannot produce come from the two layouts, written out as stored data and read into a fresh
// group. The combined alpha is read with UI::GetGroupAlpha, which starts at a transform and goes
// up through its parents. Notifications are read from the dirty flags of renderers, so the
// canvases must be settled before each change whose flags are compared.
class CanvasGroupTest : public UITest
{
};

// A stored group that ignores its parents (no setter exists at run time).
struct IgnoringLayout
{
    // The same 0.5 as the groups made by setters, so a walk that ends at this group must return
    // exactly 0.5, and a further factor would show.
    float alpha = 0.5f;
    bool interactable = true, blocks = true, ignore = true;
    template <class T> void Transfer(T& t)
    {
        t.Transfer(alpha, "m_Alpha");
        t.Transfer(interactable, "m_Interactable");
        t.Transfer(blocks, "m_BlocksRaycasts");
        t.Transfer(ignore, "m_IgnoreParentGroups");
        t.Align();
    }
};

// Stores an alpha outside 0 to 1, which SetAlpha would have clamped, and leaves out the other
// fields.
struct LoudLayout
{
    float alpha = 7.0f;
    template <class T> void Transfer(T& t) { t.Transfer(alpha, "m_Alpha"); }
};
} // namespace

TEST_F(CanvasGroupTest, AlphaIsKeptBetweenZeroAndOne)
{
    struct Case
    {
        float set;
        float stored;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN needs its own row because every ordered comparison with it is false, so a clamp can let
    // it through; here it has to end as 0.
    for (const Case& c : {Case{1.5f, 1.0f}, Case{-1.0f, 0.0f}, Case{0.25f, 0.25f}, Case{nan, 0.0f},
                          Case{std::numeric_limits<float>::infinity(), 1.0f}})
    {
        CanvasGroup& group = Add<CanvasGroup>(MakeRect("Group"));
        group.SetAlpha(c.set);
        EXPECT_FLOAT_EQ(group.GetAlpha(), c.stored) << c.set;
    }
}

TEST_F(CanvasGroupTest, InheritedAlphaMultipliesEnabledGroupsUntilOneIgnoresItsParents)
{
    Velto::GameObject& top = MakeRect("Top");
    Velto::GameObject& middle = MakeRect("Middle", &top);
    Velto::GameObject& leaf = MakeRect("Leaf", &middle);
    CanvasGroup& outer = Add<CanvasGroup>(top);
    CanvasGroup& inner = Add<CanvasGroup>(middle);
    outer.SetAlpha(0.5f);
    inner.SetAlpha(0.5f);
    Transform* start = leaf.GetTransformPtr();
    EXPECT_FLOAT_EQ(UI::GetGroupAlpha(start, nullptr, 1.0f), 0.25f);
    EXPECT_FLOAT_EQ(UI::GetGroupAlpha(start, nullptr, 0.5f), 0.125f) << "outer factor";
    // With top as the stop only inner counts: 1.0 * 0.5 = 0.5, while the full walk above gave
    // 0.25.
    EXPECT_FLOAT_EQ(UI::GetGroupAlpha(start, top.GetTransformPtr(), 1.0f), 0.5f) << "stop is not visited";

    inner.SetEnabled(false);
    EXPECT_FLOAT_EQ(UI::GetGroupAlpha(start, nullptr, 1.0f), 0.5f) << "a disabled group has no effect";
    inner.SetEnabled(true);

    // Ignoring the parents ends the walk and drops the outer factor.
    CanvasGroup* back = NewObject<CanvasGroup>();
    IgnoringLayout layout;
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassCanvasGroup, layout), *back));
    EXPECT_TRUE(back->GetIgnoreParentGroups());
    EXPECT_FLOAT_EQ(back->GetAlpha(), 0.5f);
    middle.AttachComponent(*back);
    // The old group has to go, since it sits on the same object as the one just attached and would
    // be a second factor there.
    DestroyObjectImmediate(&inner, false);
    back->PostLoad(0);
    // Without the ignore flag this would be 0.5 * 0.5 * 0.5 = 0.125: the passed factor, this group
    // and outer.
    EXPECT_FLOAT_EQ(UI::GetGroupAlpha(start, nullptr, 0.5f), 0.5f);
}

TEST_F(CanvasGroupTest, ChangesReachTheRenderersBelowAsGroupAlphaDirty)
{
    UI::Canvas& canvas = MakeCanvas("Canvas");
    Velto::GameObject& panel = MakeRect("Panel", &canvas.GetGameObject());
    CanvasGroup& group = Add<CanvasGroup>(panel);
    UI::CanvasRenderer& below = MakeRenderer("Below", panel);
    UI::CanvasRenderer& beside = MakeRenderer("Beside", canvas.GetGameObject());
    // Clears the flags that creating the objects left, so the exact comparisons below see only the
    // group's own change.
    SettleCanvases();

    group.SetAlpha(0.3f);
    EXPECT_EQ(below.GetDirtyFlags(), 0x880);
    EXPECT_EQ(beside.GetDirtyFlags(), 0);
    SettleCanvases();
    group.SetAlpha(0.3f);
    group.SetInteractable(true);
    group.SetBlocksRaycasts(true);
    EXPECT_EQ(below.GetDirtyFlags(), 0) << "unchanged values notify nobody";
    group.SetInteractable(false);
    EXPECT_EQ(below.GetDirtyFlags(), 0x880);
    SettleCanvases();
    group.SetEnabled(false);
    EXPECT_EQ(below.GetDirtyFlags(), 0x880) << "stopping notifies";
}

TEST_F(CanvasGroupTest, TransferKeepsTheFieldsAndTheCheckClampsAlpha)
{
    CanvasGroup& source = Add<CanvasGroup>(MakeRect("Group"));
    source.SetAlpha(0.75f);
    source.SetInteractable(false);
    // Runs the four combinations of the two format switches; the fields must come back the same in
    // each.
    for (const bool big : {false, true})
        for (const bool trees : {false, true})
        {
            CanvasGroup* back = NewObject<CanvasGroup>();
            ASSERT_TRUE(player_test::RoundTrip(source, *back, big, trees));
            EXPECT_FLOAT_EQ(back->GetAlpha(), 0.75f);
            EXPECT_FALSE(back->GetInteractable());
            EXPECT_TRUE(back->GetBlocksRaycasts());
            DestroySingleObject(back);
        }
    LoudLayout loud;
    CanvasGroup* back = NewObject<CanvasGroup>();
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassCanvasGroup, loud), *back));
    // The check is run by hand after the read; it brings the stored 7 down to 1.
    back->CheckConsistency();
    EXPECT_FLOAT_EQ(back->GetAlpha(), 1.0f);
    DestroySingleObject(back);
}
