// The game's small UI widgets in a playing world with the tween engine: the
// two-state switch's fades and their snapped end, the collapsible section,
// hold-to-increase, the image that follows the language selector, the
// collection view and the width-scaled font size.
#include "managed/engine-api/Textures.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game/screens/LanguageSelector.h"
#include "managed/game/ui/Widgets.h"
#include "tests/managed/game/play/BodyTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
using namespace bodytest;
using namespace Game;
using VE::UI::Image;

class WidgetsTest : public ::testing::Test
{
protected:
    // The three colour channels differ from each other and, apart from red, from 1, so a fade that
    // overwrites the whole colour instead of the alpha is noticed.
    Image* NewImage(const char* name, float alpha)
    {
        VE::GameObject* go = world.NewGameObject(name);
        go->AddComponent<VE::RectTransform>();
        go->AddComponent<VE::CanvasRenderer>();
        Image* image = world.Add<Image>(go);
        image->set_color(VE::Color{1.0f, 0.5f, 0.25f, alpha});
        return image;
    }
    // Sets the field and both alphas directly, without calling Set, so the switch starts settled
    // in the given state and no tween is running for it.
    TwoStateSwitch* NewSwitch(bool on)
    {
        VE::GameObject* go = world.NewGameObject("Switch");
        auto* s = world.Add<TwoStateSwitch>(go);
        s->onGraphic = NewImage("On", on ? 1.0f : 0.0f);
        s->offGraphic = NewImage("Off", on ? 0.0f : 1.0f);
        s->isOn = on;
        return s;
    }
    // Each call makes a new sprite on its own 8 by 8 texture, so tests can tell sprites apart by
    // comparing pointers.
    VE::Sprite* NewSprite()
    {
        auto* t = static_cast<VE::Texture2D*>(ambrel::NewObject(VE::ManagedClassOf<VE::Texture2D>()));
        // NewObject allocates without running a constructor, so the texture has to be constructed
        // here before a sprite can use it.
        t->Ctor(8, 8, VE::TextureFormat::RGBA32, false);
        VE::Rect rect{0, 0, 8, 8};
        VE::Vector2 pivot{0.5f, 0.5f};
        VE::Vector4 border{0, 0, 0, 0};
        return VE::Sprite::INTERNAL_CALL_Create(t, rect, pivot, 100.0f, 0, VE::SpriteMeshType::FullRect, border);
    }

    // Graphics without a canvas log when the UI rebuilds them.
    LogRecorder quiet;
    // Declared after the recorder, so the world is destroyed first and its last messages are still
    // caught.
    BodyWorld world;
};

TEST_F(WidgetsTest, TheSwitchFadesBetweenItsGraphicsAndEndsOnExactAlphas)
{
    TwoStateSwitch* s = NewSwitch(false);
    EXPECT_FLOAT_EQ(s->fadeTime, 0.25f);
    // The tween count belongs to the whole engine, so the checks below compare against this
    // starting value instead of zero.
    const int32_t running = Tween::TweenEngine::RunningCount();

    // The current state without instant changes nothing.
    s->Set(false, false);
    EXPECT_EQ(Tween::TweenEngine::RunningCount(), running);
    EXPECT_FLOAT_EQ(s->onGraphic->get_color().a, 0.0f);
    EXPECT_FLOAT_EQ(s->offGraphic->get_color().a, 1.0f);

    s->Set(true, false);
    EXPECT_TRUE(s->isOn);
    // One tween for each graphic: the on image fades in while the off image fades out.
    EXPECT_EQ(Tween::TweenEngine::RunningCount(), running + 2);
    world.Frames(6); // 0.12 s of 0.25
    const float midOn = s->onGraphic->get_color().a;
    const float midOff = s->offGraphic->get_color().a;
    // About half of the fade has passed. The wide bounds show that it is under way without
    // depending on the exact shape of its curve.
    EXPECT_GT(midOn, 0.1f);
    EXPECT_LT(midOn, 0.9f);
    EXPECT_NEAR(midOn + midOff, 1.0f, 1e-4f) << "the relative tweens move both alphas alike";
    EXPECT_FLOAT_EQ(s->onGraphic->get_color().r, 1.0f) << "only alpha moves";
    // With the 6 frames before, this makes 0.52 s, well past the fade time, so the alphas must now
    // be exactly 1 and 0, with no rounding left over from the relative steps.
    world.Frames(20);
    EXPECT_FLOAT_EQ(s->onGraphic->get_color().a, 1.0f);
    EXPECT_FLOAT_EQ(s->offGraphic->get_color().a, 0.0f);
    EXPECT_EQ(Tween::TweenEngine::RunningCount(), running) << "the finished tweens were removed";

    // Instant: at once, and the colour kept.
    s->Set(false, true);
    EXPECT_FALSE(s->isOn);
    EXPECT_FLOAT_EQ(s->onGraphic->get_color().a, 0.0f);
    EXPECT_FLOAT_EQ(s->offGraphic->get_color().a, 1.0f);
    EXPECT_FLOAT_EQ(s->offGraphic->get_color().g, 0.5f);
    // A further 0.4 s would let a leftover tween move the alphas again; they must stay where the
    // instant change put them.
    world.Frames(20);
    EXPECT_FLOAT_EQ(s->onGraphic->get_color().a, 0.0f);
    EXPECT_FLOAT_EQ(s->offGraphic->get_color().a, 1.0f);
}

TEST_F(WidgetsTest, ACollapsibleSectionTogglesItsTargetSizeAndTurnsItsArrow)
{
    VE::GameObject* go = world.NewGameObject("Section");
    // Inactive until the target and the arrow are assigned, since the section may use both as soon
    // as it wakes.
    go->SetActive(false);
    auto* section = world.Add<CollapsibleSection>(go);
    VE::GameObject* content = world.NewGameObject("Content");
    content->AddComponent<VE::RectTransform>();
    section->target = world.Add<VE::UI::LayoutElement>(content);
    section->arrow = world.NewGameObject("Arrow")->get_transform();
    go->SetActive(true);
    EXPECT_TRUE(section->expanded);
    world.Frame();
    // Expanded, the arrow is turned by -90 degrees, which reads back as 270.
    EXPECT_NEAR(section->arrow->get_eulerAngles().z, 270.0f, 1e-3f);
    section->Toggle();
    EXPECT_FALSE(section->expanded);
    // Toggle sets the preferred height at once, 30 when collapsed and 200 when expanded. The arrow
    // is checked after a frame has run.
    EXPECT_FLOAT_EQ(section->target->get_heightPreferred(), 30.0f);
    world.Frame();
    EXPECT_TRUE(section->arrow->get_rotation() == VE::Quaternion::get_identity());
    section->Toggle();
    EXPECT_FLOAT_EQ(section->target->get_heightPreferred(), 200.0f);
}

TEST_F(WidgetsTest, HoldingRaisesTheSliderByTheRateUntilReleasedOrLeft)
{
    VE::GameObject* go = world.NewGameObject("Hold");
    auto* hold = world.Add<HoldToIncrease>(go);
    hold->slider = world.Add<VE::UI::Slider>(world.NewGameObject("Slider"));
    EXPECT_FLOAT_EQ(hold->rate, 0.3f);
    world.Frames(5);
    EXPECT_FLOAT_EQ(hold->slider->get_value(), 0.0f) << "not held";
    // The handlers are given null here, so they have to work without looking at the pointer event.
    hold->OnPointerDown(nullptr);
    world.Frames(10); // 0.2 s
    EXPECT_NEAR(hold->slider->get_value(), 0.3f * 0.2f, 1e-4f);
    hold->OnPointerUp(nullptr);
    // After the release, another 0.2 s must add nothing to the 0.06 already reached.
    world.Frames(10);
    EXPECT_NEAR(hold->slider->get_value(), 0.06f, 1e-4f);
    hold->OnPointerDown(nullptr);
    world.Frames(5);
    hold->OnPointerExit(nullptr);
    world.Frames(5);
    // Five held frames add 0.3 * 0.1 = 0.03 to the 0.06. The five frames after the pointer left
    // add nothing, so leaving ends the hold just as a release does.
    EXPECT_NEAR(hold->slider->get_value(), 0.09f, 1e-4f);
    // The slider clamps at its end.
    hold->OnPointerDown(nullptr);
    // 300 frames are 6 s, which would add 1.8 to the 0.09, far beyond the slider's end at 1.
    world.Frames(300);
    EXPECT_FLOAT_EQ(hold->slider->get_value(), 1.0f);
}

TEST_F(WidgetsTest, TheImageFollowsTheSelectorsClosedViewAndTheCollectionShowsWhatWasObtained)
{
    VE::Sprite* shown = NewSprite();
    VE::Sprite* hidden = NewSprite();
    auto* selector = world.Add<LanguageSelector>(world.NewGameObject("Selector"));
    selector->listPanel = world.NewGameObject("List");
    selector->closedView = world.NewGameObject("Closed");
    // Puts the selector in its closed state by hand: the list is hidden and the closed view is
    // left active.
    selector->listPanel->SetActive(false);
    auto* toggle = world.Add<ToggleImage>(world.NewGameObject("Toggle"));
    toggle->image = NewImage("Flag", 1.0f);
    toggle->spriteWhenShown = shown;
    toggle->spriteWhenHidden = hidden;
    toggle->watched = selector;
    world.Frame();
    EXPECT_EQ(toggle->image->get_sprite(), shown);
    selector->Toggle();
    EXPECT_TRUE(selector->listPanel->get_activeSelf());
    // Opening the list hides the closed view, and the image picks that up by itself in the next
    // frame.
    world.Frame();
    EXPECT_EQ(toggle->image->get_sprite(), hidden);
    selector->Close();
    // Refresh brings the image up to date directly, so no frame is needed after Close.
    toggle->Refresh();
    EXPECT_EQ(toggle->image->get_sprite(), shown);

    // Three icons over two entries: the third keeps what it had.
    auto* view = world.Add<CollectionView>(world.NewGameObject("Collection"));
    view->countText = world.Add<VE::UI::Text>(world.NewGameObject("Count"));
    view->icons = static_cast<ambrel::ArrayOf<ActiveIcon*>*>(ambrel::NewArray(VE::ManagedClassOf<ActiveIcon>(), 3));
    for (size_t i = 0; i < 3; ++i)
    {
        auto* icon = world.Add<ActiveIcon>(world.NewGameObject(("Icon" + std::to_string(i)).c_str()));
        icon->icon = NewImage("IconImage", 1.0f);
        icon->activeObject = world.NewGameObject("Mark");
        (*view->icons)[i] = icon;
    }
    view->collection = VE::New<CollectionRecord>();
    // The count differs from the number of entries, so the text "12" checked below can come from
    // this field alone.
    view->collection->count = 12;
    view->collection->entries = ambrel::NewList(VE::ManagedClassOf<CollectionEntry>());
    for (bool obtained : {true, false})
    {
        auto* entry = VE::New<CollectionEntry>();
        entry->obtained = obtained;
        entry->sprite = obtained ? shown : hidden;
        ambrel::ListAdd(view->collection->entries, entry);
    }
    // Init gives the first two icons their sprites and switches their marks off, even for the
    // entry already obtained. The third icon has no entry, so its mark stays on.
    view->Init();
    EXPECT_EQ((*view->icons)[0]->icon->get_sprite(), shown);
    EXPECT_EQ((*view->icons)[1]->icon->get_sprite(), hidden);
    EXPECT_FALSE((*view->icons)[0]->activeObject->get_activeSelf());
    EXPECT_FALSE((*view->icons)[1]->activeObject->get_activeSelf());
    EXPECT_TRUE((*view->icons)[2]->activeObject->get_activeSelf());
    // Refresh writes the count and then shows the marks by what was obtained: on for the first
    // entry, off for the second.
    view->Refresh();
    EXPECT_EQ(ambrel::StringToUTF8(view->countText->get_text()), "12");
    EXPECT_TRUE((*view->icons)[0]->activeObject->get_activeSelf());
    EXPECT_FALSE((*view->icons)[1]->activeObject->get_activeSelf());
}

TEST(ScalePointTest, InterpolatesBetweenThePointsClampedAndTruncated)
{
    const ScalePoint low{320, 14.0f};
    const ScalePoint high{1024, 28.0f};
    struct Case
    {
        int32_t width;
        int32_t size;
    };
    // Width 672 is halfway, 352 of 704, and gives 14 + 7 = 21. Width 500 gives 14 + 14 * 180 / 704
    // = 17.58, which is cut to 17, where rounding would give 18. Widths 100 and 2048 lie outside
    // the points and take the nearer point's size.
    for (const Case c : {Case{672, 21}, Case{2048, 28}, Case{100, 14}, Case{320, 14}, Case{1024, 28}, Case{500, 17}})
        EXPECT_EQ(ScalePoint::Interpolate(low, high, c.width), c.size) << c.width;
}
} // namespace
