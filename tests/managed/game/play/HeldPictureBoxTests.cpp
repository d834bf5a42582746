// The result panel's box over the camera's kept picture: the canvas leaves it
// out only while the camera would show, unchanged, the very picture the box
// was drawn into; a moved camera, another picture, the blur switched off and
// the box's own script going bring it back.
#include "managed/game/screens/GameSceneUI.h"
#include "managed/ui/Image.h"
#include "tests/managed/game/play/KeptPictureRig.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
using namespace bodytest;

TEST(HeldPictureBox, TheBoxIsLeftOutOnlyWhileTheCameraShowsThePictureItWasDrawnInto)
{
    BodyWorld world;
    KeptPictureRig rig(world);
    VE::Camera* camera = rig.camera;
    auto* blur = rig.blur;
    ASSERT_NE(blur, nullptr);
    VE::GameObject* go = world.NewGameObject("Box");
    go->AddComponent<VE::CanvasRenderer>();
    auto* image = world.Add<VE::UI::Image>(go);
    auto* held = world.Add<Game::HeldPictureBox>(go);
    ASSERT_NE(held, nullptr);
    held->blur = blur;
    held->box = image;
    const auto keep = [&] { rig.Keep(); };
    keep();
    ASSERT_TRUE(blur->WillShowHeldPicture());

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool shown;
    };
    const Step steps[] = {
        {"not drawn into the picture yet", [] {}, true},
        {"drawn into the picture the camera shows", [&] { held->drawnInto = blur->heldPicture; }, false},
        {"the camera moved", [&] { camera->get_transform()->set_position(VE::Vector3{1.0f, 0.0f, -10.0f}); }, true},
        {"the view kept again, the box in the old picture", [&] { keep(); }, true},
        {"drawn into the new picture", [&] { held->drawnInto = blur->heldPicture; }, false},
        {"the blur switched off", [&] { blur->set_enabled(false); }, true},
        {"the blur on again", [&] { blur->set_enabled(true); }, true},
    };
    for (const Step& step : steps)
    {
        step.change();
        held->LateUpdate();
        EXPECT_EQ(image->get_enabled(), step.shown) << step.what;
    }

    // The blur on again let its picture go: keep one, draw into it, then the
    // box's script goes and the box shows again.
    keep();
    held->drawnInto = blur->heldPicture;
    held->LateUpdate();
    ASSERT_FALSE(image->get_enabled());
    held->set_enabled(false);
    EXPECT_TRUE(image->get_enabled()) << "the box comes back with its script's end";
    EXPECT_FALSE(held->drawnInto) << "and forgets the picture";
}
} // namespace
