#pragma once
// Physics for level shapes drawn as splines: a polygon collider from a
// piece's control points, a force area (a trigger polygon with an area
// effector that pushes bodies one way, and a tint of the piece's fill), an
// edge collider that follows a spline's approximation points, and a short
// edge between two points with a coloured quad drawn along it. The spline
// components work in their own transform's space: a world point is taken
// relative to the own position and turned back by the inverse own rotation
// (scale is not undone).
#include "managed/kits/curvy/Curvy.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/game/level/LevelPiece.h"

namespace Game
{
using ambrel::Ref;
struct SplinePolygonCollider : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::PolygonCollider2D> polygon;
    Ref<Curvy::Spline> spline;
    bool isTrigger;
    Ref<LevelPiece> piece;
    bool built;

    void Awake();
    // Builds once, when the piece's spline is ready.
    void Update();
};

struct SplineForceArea : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::PolygonCollider2D> polygon;
    Ref<Curvy::Spline> spline;
    VeltoEngine::Color areaColor;
    // Degrees clockwise from straight up (0 up, 90 right).
    float forceAngle;
    float forceStrength;
    Ref<LevelPiece> piece;
    bool built;

    // Keys of LoadProperties: the level file's shaded sub-object (angle,
    // size and colour channels); blue and alpha are the texts the tint
    // sub-object uses too.
    static constexpr const char* kAngleKey = "angle";
    static constexpr const char* kStrengthKey = "size";
    static constexpr const char* kRedKey = "r";
    static constexpr const char* kGreenKey = "g";
    static constexpr const char* kBlueKey = "b";
    static constexpr const char* kAlphaKey = "a";
    // Material properties of the piece's fill.
    static constexpr const char* kAngleProperty = "_Angle";
    static constexpr const char* kColorProperty = "_TintColor";

    void Ctor();
    void Awake();
    void Update();
    void OnTriggerEnter2D(VeltoEngine::Collider2D* other);
    // Reads the six numbers; an area already awake pushes with them at once.
    void LoadProperties(ambrel::Dictionary* data);
    static void SetPush(VeltoEngine::AreaEffector2D* effector, float angle, float strength);

    // The effector's angle (counter-clockwise from the x axis) of a force angle.
    static float EffectorAngle(float forceAngle);
    // The fill's angle property of a force angle: (360 - angle mod 360) / 360.
    static float TintAngle(float forceAngle);
};

struct SplineEdgeCollider : VeltoEngine::MonoBehaviour
{
    Ref<Curvy::Spline> spline;
    Ref<VeltoEngine::PhysicsMaterial2D> edgeMaterial;
    Ref<VeltoEngine::EdgeCollider2D> edge;
    bool built;

    void Awake();
    // Rebuilds the edge every frame.
    void Update();
};

struct EdgeBetweenPoints : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Transform> pointA;
    Ref<VeltoEngine::Transform> pointB;
    Ref<VeltoEngine::EdgeCollider2D> edge;

    void Awake();
    void Update();
};

struct LinkQuad : VeltoEngine::MonoBehaviour
{
    Ref<EdgeBetweenPoints> link;
    Ref<VeltoEngine::MeshFilter> meshFilter;
    float width;
    VeltoEngine::Color32 colorA;
    VeltoEngine::Color32 colorB;

    void Ctor() { width = 0.2f; }
    void Update();
    // A new quad mesh from pointA to pointB; the one it replaces is destroyed.
    void BuildQuad();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::SplinePolygonCollider, "Game", "SplinePolygonCollider")
AMBREL_MANAGED_NAME(Game::SplineForceArea, "Game", "SplineForceArea")
AMBREL_MANAGED_NAME(Game::SplineEdgeCollider, "Game", "SplineEdgeCollider")
AMBREL_MANAGED_NAME(Game::EdgeBetweenPoints, "Game", "EdgeBetweenPoints")
AMBREL_MANAGED_NAME(Game::LinkQuad, "Game", "LinkQuad")
