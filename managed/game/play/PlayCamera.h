#pragma once
// The play camera's framing: at any screen shape the level's walls and its
// whole playing area show, between the hud's top row and its bottom corner
// button, so that no hud element lies over a piece of the level. The camera
// grows its orthographic size (never below the playing area's height) and
// moves the area into the band the hud leaves free.
#include "managed/engine-api/Behaviours.h"

namespace VeltoEngine
{
struct Canvas;
}

namespace Game
{
struct PlayCamera : VeltoEngine::MonoBehaviour
{
    // The hud's canvas: its scale turns the insets into pixels.
    VeltoEngine::Canvas* hud;
    // What must show, in world units round the origin: the walls' outer
    // edges and the playing area's top and bottom.
    float halfWidth;
    float halfHeight;
    // The hud's rows along the top and the bottom edge, in its canvas units.
    float topInset;
    float bottomInset;

    void Update();

    // The size and height the camera takes on a screen of that many pixels
    // with the hud at that scale.
    struct Frame
    {
        float size, y;
    };
    Frame FrameFor(float width, float height, float hudScale) const;
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::PlayCamera, "Game", "PlayCamera")
