/*
 * Sizes and places an orthographic camera each frame: Update reads the screen and the hud's scale,
 * FrameFor turns them into a size and a height, and a value is written back only when it differs
 * noticeably.
 */
#include "managed/game/play/PlayCamera.h"

#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Screen.h"
#include "managed/game/common/GameAssembly.h"

#include <algorithm>
#include <cmath>

namespace Game
{
using namespace VeltoEngine;

PlayCamera::Frame PlayCamera::FrameFor(float width, float height, float hudScale) const
{
    const float top = std::max(0.0f, topInset * hudScale), bottom = std::max(0.0f, bottomInset * hudScale);
    // A hud taller than the screen leaves no band: the area fills the screen.
    float free = height - top - bottom;
    if (free <= 1.0f)
        free = height;
    // Both candidates are whole screen heights in world units, and the larger one fits the area
    // both ways. With height 1000, free 800 and halfHeight 4 the first is 10.
    const float high = std::max(2.0f * halfHeight * height / free, 2.0f * halfWidth * height / std::max(width, 1.0f));
    const float perUnit = height / high;
    // The area's middle at the middle of the free band.
    const float shift = free == height ? 0.0f : (top - bottom) / 2.0f / perUnit;
    // An orthographic size is half the visible height. Insets of 150 and 50 pixels at 100 pixels
    // per unit give a shift of 0.5: the camera rises, so the area sits lower on the screen.
    return {high / 2.0f, shift};
}

void PlayCamera::Update()
{
    Ref<Camera> camera = GetComponent<Camera>();
    const float scale = ambrel::IsAlive(hud) ? hud->get_scaleFactor() : 1.0f;
    // A scale of zero or below counts as 1.
    const Frame f = FrameFor(float(Screen::get_width()), float(Screen::get_height()), scale > 0.0f ? scale : 1.0f);
    if (std::fabs(camera->get_orthographicSize() - f.size) > 1e-4f)
        camera->set_orthographicSize(f.size);
    Ref<Transform> t = get_transform();
    Vector3 p = t->get_position();
    if (std::fabs(p.y - f.y) > 1e-4f)
    {
        p.y = f.y;
        t->set_position(p);
    }
}
} // namespace Game

AMBREL_CLASSES(GamePlayCamera)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<PlayCamera>(kGameAssembly, "Game", "PlayCamera")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("hud", &PlayCamera::hud)
        .Field("halfWidth", &PlayCamera::halfWidth)
        .Field("halfHeight", &PlayCamera::halfHeight)
        .Field("topInset", &PlayCamera::topInset)
        .Field("bottomInset", &PlayCamera::bottomInset);
}
