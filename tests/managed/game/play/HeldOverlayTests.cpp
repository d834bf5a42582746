// The whole overlay over the camera's kept picture: while a copy of the screen
// taken over that picture shows what the overlay draws now, the camera shows
// the copy and the overlay's renderers are culled; anything the overlay's
// pixels depend on changing, the camera moving, another picture kept or the
// blur switched off brings the overlay back and drops the copy.
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Screen.h"
#include "managed/game/screens/GameSceneUI.h"
#include "managed/ui/Image.h"
#include "tests/managed/game/play/KeptPictureRig.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
using namespace bodytest;

TEST(HeldOverlay, TheCopyStandsForTheOverlayOnlyWhileNothingItDrawsHasChanged)
{
    BodyWorld world;
    KeptPictureRig rig(world);
    VE::Camera* camera = rig.camera;
    auto* blur = rig.blur;
    ASSERT_NE(blur, nullptr);
    const auto keep = [&] { rig.Keep(); };
    keep();
    ASSERT_TRUE(blur->WillShowHeldPicture());

    VE::GameObject* overlay = world.NewGameObject("Overlay");
    auto* group = overlay->AddComponent<VE::CanvasGroup>();
    VE::GameObject* panel = world.NewGameObject("Panel", overlay);
    panel->AddComponent<VE::RectTransform>();
    panel->AddComponent<VE::CanvasRenderer>();
    auto* image = world.Add<VE::UI::Image>(panel);
    VE::GameObject* star = world.NewGameObject("Star", overlay);
    star->AddComponent<VE::RectTransform>();
    star->AddComponent<VE::CanvasRenderer>();
    auto* starImage = world.Add<VE::UI::Image>(star);
    auto* held = world.Add<Game::HeldOverlay>(overlay);
    ASSERT_NE(held, nullptr);
    held->blur = blur;
    ASSERT_FALSE(held->copy) << "no copy before the overlay has drawn";

    // The frame's copy of the screen as the overlay left it (the routine's
    // work at the frame's end).
    const auto copy = [&]
    {
        held->BeforeCanvases();
        ASSERT_FALSE(held->holding);
        held->copy = VE::New<VE::RenderTexture>(VE::Screen::get_width(), VE::Screen::get_height(), 0,
                                                VE::RenderTextureFormat::ARGB32);
        held->copiedOver = blur->heldPicture;
        held->copiedLook = held->lastLook;
    };
    const auto culled = [&](bool expected, const char* what)
    {
        for (VE::UI::Image* i : {image, starImage})
            EXPECT_EQ(i->get_canvasRenderer()->get_cull(), expected) << what;
        EXPECT_EQ(blur->shownInstead.Get(), expected ? held->copy.Get() : nullptr) << what;
    };

    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const Step changes[] = {
        {"a graphic's colour", [&] { image->set_color(VE::Color{1.0f, 0.0f, 0.0f, 1.0f}); }},
        {"a renderer's tint", [&] { starImage->get_canvasRenderer()->SetColor(VE::Color{0.5f, 0.5f, 0.5f, 1.0f}); }},
        {"a graphic moved", [&] { star->get_transform()->set_position(VE::Vector3{3.0f, 0.0f, 0.0f}); }},
        {"a graphic's size", [&] { starImage->get_rectTransform()->set_sizeDelta(VE::Vector2{20.0f, 30.0f}); }},
        {"a graphic switched off", [&] { starImage->set_enabled(false); }},
        {"a group's alpha", [&] { group->set_alpha(0.5f); }},
        {"the camera moved", [&] { camera->get_transform()->set_position(VE::Vector3{1.0f, 0.0f, -10.0f}); }},
        {"another picture kept", [&] { keep(); }},
        {"the blur switched off", [&] { blur->set_enabled(false); }},
    };
    for (const Step& step : changes)
    {
        if (!blur->get_enabled())
            blur->set_enabled(true);
        if (!blur->WillShowHeldPicture())
            keep();
        copy();
        held->BeforeCanvases();
        ASSERT_TRUE(held->holding) << "before " << step.what;
        culled(true, step.what);
        held->BeforeCanvases();
        EXPECT_TRUE(held->holding) << "an unchanged frame holds on, before " << step.what;
        step.change();
        held->BeforeCanvases();
        EXPECT_FALSE(held->holding) << step.what;
        EXPECT_FALSE(held->copy) << step.what << ": the copy is dropped";
        culled(false, step.what);
    }

    // A renderer culled by something else (a mask) would show once the copy
    // went: such an overlay is not held, and the renderer stays culled.
    blur->set_enabled(true);
    keep();
    starImage->get_canvasRenderer()->set_cull(true);
    copy();
    held->BeforeCanvases();
    EXPECT_FALSE(held->holding) << "a renderer culled by another";
    EXPECT_FALSE(image->get_canvasRenderer()->get_cull());
    EXPECT_TRUE(starImage->get_canvasRenderer()->get_cull());
    EXPECT_EQ(blur->shownInstead.Get(), nullptr);
    starImage->get_canvasRenderer()->set_cull(false);
    held->set_enabled(false);
    held->set_enabled(true);

    // The script going gives the overlay back and lets the copy go.
    keep();
    copy();
    held->BeforeCanvases();
    ASSERT_TRUE(held->holding);
    held->set_enabled(false);
    EXPECT_FALSE(held->holding);
    EXPECT_FALSE(held->copy);
    culled(false, "the script gone");
}
} // namespace
