/*
 * Turns splines and point pairs into 2D colliders and a drawn link. The polygon and force-area
 * components create an empty collider in Awake, poll their piece in Update until its spline is
 * ready, and then fill the polygon once through a shared helper. The edge components have no such
 * latch and keep rewriting their points, so they follow shapes that move. The quad reads its end
 * points from the linked edge component and replaces its mesh on each update.
 */
#include "managed/game/level/SplineColliders.h"

#include "managed/engine-api/Application.h"
#include "managed/engine-api/Sprites.h"
#include "managed/game/level/PieceData.h"
#include "managed/game/play/SoundPlayer.h"

#include <cmath>

namespace Game
{
using namespace VeltoEngine;

namespace
{
// World points in the own transform's space: relative to the own position,
// turned back by the inverse own rotation, z dropped.
struct LocalFrame
{
    Vector3 origin;
    Quaternion inverse;

    explicit LocalFrame(Transform* own)
        : origin(own->get_position()), inverse(Quaternion::Inverse(own->get_rotation()))
    {
    }
    // Subtracts first, then rotates: with the own position (2, 0) and a quarter turn
    // counter-clockwise, world (2, 3) becomes the offset (0, 3) and ends at (3, 0).
    Vector2 operator()(Vector3 world) const { return inverse * (world - origin); }
};

ambrel::ArrayOf<Vector2>* NewPoints(size_t count)
{
    return static_cast<ambrel::ArrayOf<Vector2>*>(ambrel::NewArray(ManagedClassOf<Vector2>(), count));
}

// The polygon of the spline's control points. Below two points it is left
// empty: a new polygon collider holds a default square, which would
// otherwise stay in the level as an unseen wall or force area.
void BuildPolygonFromPoints(Transform* own, Ref<Curvy::Spline> spline, Ref<PolygonCollider2D> polygon)
{
    const int32_t count = spline->get_ControlPointCount();
    if (count < 2)
    {
        polygon->set_pathCount(0);
        return;
    }
    const LocalFrame frame(own);
    auto* points = NewPoints(count);
    for (int32_t i = 0; i < count; ++i)
        (*points)[i] = frame(spline->GetControlPoint(i)->get_transform()->get_position());
    polygon->set_points(points);
}
} // namespace

// ---- SplinePolygonCollider ----------------------------------------------------------
void SplinePolygonCollider::Awake()
{
    polygon = get_gameObject()->AddComponent<PolygonCollider2D>();
    polygon->set_pathCount(0); // no default square until the spline's points arrive
    polygon->set_isTrigger(isTrigger);
    piece = spline->GetComponent<LevelPiece>();
}

void SplinePolygonCollider::Update()
{
    if (!piece->IsSplineReady() || built)
        return;
    // Latched before the build, so a spline with fewer than two points is not tried again and its
    // polygon stays empty.
    built = true;
    BuildPolygonFromPoints(get_transform(), spline, polygon);
}

// ---- SplineForceArea ------------------------------------------------------------------
void SplineForceArea::Ctor()
{
    areaColor = Color{0.0f, 0.0f, 1.0f, 1.0f};
}

float SplineForceArea::EffectorAngle(float angle)
{
    // Turns clockwise-from-up into counter-clockwise-from-right: 0 gives 450 and wraps to 90, 180
    // gives 270, and 90 gives exactly 360, which is left as it is.
    float result = 450.0f - angle;
    if (result > 360.0f)
        result -= 360.0f;
    // One wrap each way is enough for force angles from -270 to 810; 500 gives -50 and then 310.
    if (result < 0.0f)
        result += 360.0f;
    return result;
}

void SplineForceArea::SetPush(AreaEffector2D* effector, float angle, float strength)
{
    effector->set_forceAngle(EffectorAngle(angle));
    effector->set_forceVariation(strength);
    effector->set_forceMagnitude(strength);
}

float SplineForceArea::TintAngle(float angle)
{
    // The remainder folds full turns away: 90 and 450 both give 0.75, while 0 gives 1. fmod keeps
    // the sign of its input, so -90 gives 1.25.
    return (360.0f - std::fmod(angle, 360.0f)) / 360.0f;
}

void SplineForceArea::Awake()
{
    polygon = get_gameObject()->AddComponent<PolygonCollider2D>();
    polygon->set_pathCount(0);
    polygon->set_isTrigger(true);
    polygon->set_usedByEffector(true);
    auto* effector = get_gameObject()->AddComponent<AreaEffector2D>();
    effector->set_useGlobalAngle(false);
    SetPush(effector, forceAngle, forceStrength);
    piece = spline->GetComponent<LevelPiece>();
}

void SplineForceArea::Update()
{
    // Turning up by 360 minus the angle is a clockwise turn, so 90 points right. The ray is drawn
    // before the early return and so continues after the build.
    const Vector3 push = Quaternion::Euler(0.0f, 0.0f, 360.0f - forceAngle) * Vector3{0.0f, 1.0f, 0.0f};
    Debug::DrawRay(get_transform()->get_position(), push);
    if (!piece->IsSplineReady() || built)
        return;
    built = true;
    BuildPolygonFromPoints(get_transform(), spline, polygon);

    // A piece without points yet (a force area just placed in the editor)
    // has no fill to tint.
    Ref<GameObject> fill = piece->fillObject;
    if (!fill)
        return;
    Ref<Renderer> renderer = fill->GetComponent<Renderer>();
    Ref<Material> material = renderer->get_material();
    // The tint is written once, in the frame that builds the polygon, from the values held at that
    // moment.
    material->SetFloat(ambrel::NewString(kAngleProperty), TintAngle(forceAngle));
    material->SetColor(ambrel::NewString(kColorProperty), areaColor);
}

void SplineForceArea::OnTriggerEnter2D(Collider2D*)
{
    SoundPlayer::PlayChecked(SoundId::AreaEnter);
}

void SplineForceArea::LoadProperties(ambrel::Dictionary* data)
{
    forceAngle = PieceData::ToSingleViaDecimal(PieceData::Get(data, kAngleKey));
    forceStrength = PieceData::ToSingleViaDecimal(PieceData::Get(data, kStrengthKey));
    areaColor.r = PieceData::ToSingleViaDecimal(PieceData::Get(data, kRedKey));
    areaColor.g = PieceData::ToSingleViaDecimal(PieceData::Get(data, kGreenKey));
    areaColor.b = PieceData::ToSingleViaDecimal(PieceData::Get(data, kBlueKey));
    areaColor.a = PieceData::ToSingleViaDecimal(PieceData::Get(data, kAlphaKey));
    // A level file's area is loaded after it woke: its effector pushes the
    // loaded way, not the prefab's.
    if (Ref<AreaEffector2D> effector = GetComponent<AreaEffector2D>())
        SetPush(effector, forceAngle, forceStrength);
}

// ---- SplineEdgeCollider -----------------------------------------------------------------
void SplineEdgeCollider::Awake()
{
    edge = get_gameObject()->AddComponent<EdgeCollider2D>();
    edge->set_sharedMaterial(edgeMaterial);
}

void SplineEdgeCollider::Update()
{
    ambrel::ArrayOf<Vector3>* approximation = spline->GetApproximation(false);
    // An edge needs at least two points; with fewer, the collider keeps the points it had.
    if (approximation->length < 2)
        return;
    // Taken anew on each pass, because the own transform may have moved since the last one.
    const LocalFrame frame(get_transform());
    auto* points = NewPoints(approximation->length);
    for (size_t i = 0; i < approximation->length; ++i)
        (*points)[i] = frame((*approximation)[i]);
    edge->set_points(points);
    built = true;
}

// ---- EdgeBetweenPoints ------------------------------------------------------------------
void EdgeBetweenPoints::Awake()
{
    edge = get_gameObject()->AddComponent<EdgeCollider2D>();
}

void EdgeBetweenPoints::Update()
{
    // Local positions go in unconverted, which fits end points that are direct children of this
    // object.
    auto* points = NewPoints(2);
    (*points)[0] = Vector2(pointA->get_localPosition());
    (*points)[1] = Vector2(pointB->get_localPosition());
    edge->set_points(points);
}

// ---- LinkQuad ---------------------------------------------------------------------------------
void LinkQuad::Update()
{
    BuildQuad();
    if (auto* a = link->pointA->GetComponentInChildren<SpriteRenderer>(); a != nullptr)
        a->set_color(Color(colorA));
    if (auto* b = link->pointB->GetComponentInChildren<SpriteRenderer>(); b != nullptr)
        b->set_color(Color(colorB));
}

void LinkQuad::BuildQuad()
{
    const Vector3 a = link->pointA->get_position();
    const Vector3 b = link->pointB->get_position();
    Transform* own = get_transform();
    const Vector3 p = own->get_position();
    // Half the width, divided by the x scale that the transform multiplies back in: width 0.2 at
    // scale 2 gives 0.05 here and 0.1 in the world.
    const float h = width / 2.0f / own->get_lossyScale().x;
    const Vector3 forward{0.0f, 0.0f, 1.0f};
    // Both normals lie in the xy plane across the link, and m is the opposite of n. For a at (0,
    // 0) and b at (1, 0), n is (0, 1), which puts vertices 0 and 2 below the link and 1 and 3
    // above it.
    const Vector3 n = Vector3::Cross(a - b, forward).get_normalized();
    const Vector3 m = Vector3::Cross(b - a, forward).get_normalized();

    auto* mesh = New<Mesh>();
    auto* vertices = static_cast<ambrel::ArrayOf<Vector3>*>(ambrel::NewArray(ManagedClassOf<Vector3>(), 4));
    (*vertices)[0] = a - n * h - p;
    (*vertices)[1] = a + n * h - p;
    (*vertices)[2] = b + m * h - p;
    (*vertices)[3] = b - m * h - p;
    auto* uvs = NewPoints(4);
    (*uvs)[0] = Vector2{0.0f, 0.0f};
    (*uvs)[1] = Vector2{0.0f, 1.0f};
    (*uvs)[2] = Vector2{1.0f, 1.0f};
    (*uvs)[3] = Vector2{1.0f, 0.0f};
    // Clockwise seen from the camera (looking along +z).
    static constexpr int32_t kTriangles[6] = {0, 1, 2, 1, 3, 2};
    auto* triangles = static_cast<ambrel::ArrayOf<int32_t>*>(
        ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), 6));
    for (int i = 0; i < 6; ++i)
        (*triangles)[i] = kTriangles[i];
    // Vertices 0 and 1 lie at pointA, 2 and 3 at pointB, so the vertex colours change along the
    // link, not across it.
    auto* colors = static_cast<ambrel::ArrayOf<Color32>*>(ambrel::NewArray(ManagedClassOf<Color32>(), 4));
    (*colors)[0] = colorA;
    (*colors)[1] = colorA;
    (*colors)[2] = colorB;
    (*colors)[3] = colorB;
    // Vertices come before the triangles that index them; normals and bounds are computed from
    // this data, hence last.
    mesh->set_vertices(vertices);
    mesh->set_uv(uvs);
    mesh->set_triangles(triangles);
    mesh->set_colors32(colors);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();

    Ref<MeshFilter> filter = meshFilter;
    // Read before set_mesh, since afterwards the filter would hold the new mesh. Without the
    // Destroy below, a fresh mesh per frame would pile up.
    Mesh* previous = filter->get_sharedMesh();
    filter->set_mesh(mesh);
    if (ambrel::IsAlive(previous) && previous != mesh)
        EngineObject::Destroy(previous);
}
} // namespace Game
