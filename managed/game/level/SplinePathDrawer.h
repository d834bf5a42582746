#pragma once
// Shows the level's splines in the editor: one line of the line kit along
// each spline and spline group, made at start and redrawn every frame, and,
// after each camera render, yellow GL lines from each control point to its two
// bezier handles on the spline of the selected piece when that piece shows
// its handles.
#include "managed/kits/curvy/Curvy.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Materials.h"

namespace Game
{
using ambrel::Ref;

struct SplinePathDrawer : VeltoEngine::MonoBehaviour
{
    bool drawHandles;
    ambrel::ArrayOf<Curvy::SplineBase*>* splines;
    Ref<VeltoEngine::Material> lineMaterial;
    ambrel::List* lines; // of Vectrosity.VectorLine

    static constexpr const char* kLineName = "SplinePath";
    static constexpr float kLineWidth = 3.0f;
    // Hidden, not editable, never saved, kept by the unused-asset sweep.
    static constexpr int32_t kHiddenFlags = 61;
    static const char* const kLineShaderSource;

    void Ctor();
    void Start();
    void OnRenderObject();
    void EnsureLineMaterial();
    void DrawSplineHandles(Ref<Curvy::Spline> spline);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::SplinePathDrawer, "Game", "SplinePathDrawer")
