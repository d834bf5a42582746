#pragma once
// The 2D physics sample of the first scene: a static edge floor and a wall,
// three bodies (a circle, a box and a polygon) that fall onto the floor, and
// an area effector the polygon falls through, which pushes it along +x.
#include <vector>

namespace Velto
{
class GameObject;
}

namespace databuild
{
// Positions and sizes the scene is built with (tests check the poses by them).
struct Physics2DSceneLayout
{
    static constexpr float kBallX = 0.0f, kBallY = 3.0f, kBallRadius = 0.5f;
    static constexpr float kCrateX = 3.0f, kCrateY = 2.0f, kCrateSize = 1.0f;
    static constexpr float kRockX = -3.0f, kRockY = 4.0f, kRockRadius = 0.5f;
    static constexpr float kWindX = -3.0f, kWindY = 1.5f, kWindForce = 40.0f;
    static constexpr float kWallX = 6.0f;
};

// Root game objects "Floor", "Wall", "Ball", "Crate", "Rock" and "Wind",
// active, with their physics components; the caller writes and destroys them.
std::vector<Velto::GameObject*> AddPhysics2DScene();
} // namespace databuild
