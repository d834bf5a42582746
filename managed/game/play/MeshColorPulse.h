#pragma once
// Makes the separate pieces of one mesh pulse out of step: at start the
// triangles are split into groups of connected vertices, and every frame
// the red channel of each group's vertex colours takes the pulse curve's
// value at the game time plus the group's own random phase. The mesh's
// shader reads the red channel as its animation input.
#include "managed/engine-api/AnimationCurves.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Meshes.h"

namespace Game
{
using ambrel::Ref;

struct MeshColorPulse : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::MeshFilter> meshFilter;
    Ref<VeltoEngine::Mesh> mesh; // the filter's own instance, taken at start
    ambrel::List* groups;        // List`1 of List`1<Int32>: vertex indices of each group
    ambrel::ArrayOf<float>* phases;
    Ref<VeltoEngine::AnimationCurve> pulseCurve;
    float curveLength; // time of the curve's last key

    void Start();
    void Update();

    // The grouping of Start: a triangle joins the first group that holds one
    // of its corners, or starts a new group; groups are never merged.
    static ambrel::List* GroupTriangles(ambrel::ArrayOf<int32_t>* triangles);
    // The vertex index at i of a group list.
    static int32_t GroupAt(ambrel::List* group, int32_t i);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::MeshColorPulse, "Game", "MeshColorPulse")
