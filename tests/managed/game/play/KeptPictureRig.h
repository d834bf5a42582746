#pragma once
// A camera with the blur that keeps a still picture, and a picture kept for
// the camera's view as it is now (a frame's cull takes the view first): what
// the end screen's held pieces are laid over.
#include "managed/engine-api/Graphics.h"
#include "managed/game-support/image-effects/FastBlurEffects.h"
#include "tests/managed/game/play/BodyTestSupport.h"

namespace bodytest
{
struct KeptPictureRig
{
    explicit KeptPictureRig(BodyWorld& world)
    {
        VE::GameObject* eye = world.NewGameObject("Eye");
        camera = world.NewCamera(eye);
        // No frame runs: the effect stays on without a device to check.
        blur = world.Add<ImageEffects::BlurOptimizedEffect>(eye);
        if (blur != nullptr)
            blur->holdStillPicture = true;
    }
    void Keep()
    {
        blur->OnPreCull();
        blur->OnPostRender();
        blur->heldPicture = VE::New<VE::RenderTexture>(64, 64, 0, VE::RenderTextureFormat::ARGB32);
    }

    VE::Camera* camera = nullptr;
    ImageEffects::BlurOptimizedEffect* blur = nullptr;
};
} // namespace bodytest
