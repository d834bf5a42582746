/*
 * Gives newly emitted particles their start offset, direction and, for meshes, colour.
 * AttachToSystem caches a mesh's vertices and area-sorted triangles and seeds the generator;
 * PlaceParticles then samples the chosen shape in emitter space and hands a point and direction to
 * ApplySample, which scales, transforms and writes them. Sampling draws from the shared member
 * random, so the number and order of draws decide what a fixed seed produces.
 * ComputeEmissionBounds mirrors the sampling cases without drawing, so a change to a shape's
 * points or directions has to be made in both places.
 */
#include "Runtime/particles/internal/ShapeModule.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/math/TriangleStrip.h"
#include "Runtime/meshes/MeshDrawing.h"
#include "Runtime/particles/internal/ParticleArrays.h"
#include "Runtime/particles/internal/ParticleCurves.h"
#include "Runtime/particles/internal/ParticleSharedOps.h"
#include "Runtime/particles/internal/ParticleSystemTypes.h"

namespace
{
constexpr float kPi = 3.1415927f;

// Uniform over the unit sphere: equal slices of z cover equal areas, so z and the angle can be
// drawn independently. The max keeps rounding near the poles from passing a negative number to
// sqrt.
Vector3f RandomUnitVector(RandomState& r)
{
    const float z = 1.0f - 2.0f * RandomFloat(r);
    const float theta = 2.0f * kPi * (1.0f - RandomFloat(r));
    const float ring = std::sqrt(std::max(1.0f - z * z, 0.0f));
    return Vector3f(ring * std::cos(theta), ring * std::sin(theta), z);
}

// Each channel c x (v + 1) >> 8.
uint32_t Modulate(uint32_t c, uint32_t v)
{
    return TintColorWord(c, v);
}

uint32_t ColorFromFloats(float r, float g, float b, float a)
{
    const auto channel = [](float c) {
        const float clamped = std::clamp(c, 0.0f, 1.0f);
        return static_cast<uint32_t>(clamped * 255.0f + 0.5f);
    };
    return channel(r) | (channel(g) << 8) | (channel(b) << 16) | (channel(a) << 24);
}

float Channel(uint32_t c, int k)
{
    return static_cast<float>((c >> (8 * k)) & 0xFFu) / 255.0f;
}
} // namespace

// The zero seed is a placeholder state; AttachToSystem reseeds from the system's settings.
ShapeModule::ShapeModule()
    : ParticleSystemModule(true), m_Vertices(kMemParticles), m_Triangles(kMemParticles)
{
    InitRandomState(random, 0);
}

// m_MeshUser is a member of this object, so its link has to leave the mesh's user list before the
// object goes away.
ShapeModule::~ShapeModule()
{
    DetachFromMesh();
}

void ShapeModule::CheckConsistency()
{
    type = std::clamp(type, 0, kShapeTypeCount - 1);
    placementMode = std::clamp(placementMode, 0, 2);
    angle = std::clamp(angle, 0.0f, 90.0f);
    // clamp passes a NaN through because its comparisons are all false; the negated test catches
    // it. The tests on radius, the lengths and arc are negated for the same reason.
    if (!(angle >= 0.0f))
        angle = 0.0f;
    // The positive minimum keeps radial shapes from collapsing to a point, where a direction taken
    // from the position would have no length.
    if (!(radius > 0.01f))
        radius = 0.01f;
    for (float* v : {&length, &boxX, &boxY, &boxZ})
        if (!(*v > 0.0f))
            *v = 0.0f;
    arc = std::clamp(arc, 0.0f, 360.0f);
    if (!(arc >= 0.0f))
        arc = 0.0f;
}

void ShapeModule::Reseed(const ParticleSystemMainSettings& settings)
{
    // A nonzero seed makes placement repeatable; zero asks for a fresh automatic seed on each
    // call.
    InitRandomState(random, settings.randomSeed != 0 ? settings.randomSeed : NextAutoRandomSeed());
}

void ShapeModule::AttachToSystem(Object& owner, const ParticleSystemMainSettings& settings)
{
    // The old link goes first, so the module is never registered with two meshes. The new link is
    // added before the tables are built, and it stays even if BuildMeshTables then rejects the
    // mesh and nulls m_MeshPointer.
    DetachFromMesh();
    m_MeshUser.owner = &owner;
    m_MeshPointer = m_Mesh.Get();
    if (m_MeshPointer != nullptr)
        m_MeshPointer->GetUserList().AddLink(m_MeshUser);
    BuildMeshTables();
    Reseed(settings);
}

void ShapeModule::DetachFromMesh()
{
    m_MeshUser.Clear();
}

void ShapeModule::BuildMeshTables()
{
    // Cleared before any early return, so a missing or rejected mesh leaves empty tables, which
    // SampleMesh takes as nothing to sample.
    m_Vertices.clear();
    m_Triangles.clear();
    m_TotalArea = 0.0f;
    Mesh* mesh = m_MeshPointer;
    if (mesh == nullptr)
        return;
    if (mesh->GetSubMeshCount() == 0 || mesh->GetSubMeshIndexData(0) == nullptr)
    {
        m_MeshPointer = nullptr;
        return;
    }
    const SubMesh& sub = mesh->GetSubMesh(0);
    const uint16_t* indices = mesh->GetSubMeshIndexData(0);
    std::vector<uint16_t> list;
    // Rounds down to whole triangles: 8 indices give 6.
    if (sub.topology == kMeshTopologyTriangles)
        list.assign(indices, indices + (sub.indexCount / 3) * 3);
    else if (sub.topology == kMeshTopologyTriangleStrip)
    {
        list.resize(3 * size_t(CountStripTriangles(indices, int(sub.indexCount))));
        ConvertStripToTriangles(indices, int(sub.indexCount), list.data());
    }
    else
    {
        // Lines, points and other topologies have no area to sample, so the mesh is treated as
        // absent.
        m_MeshPointer = nullptr;
        return;
    }
    std::vector<Vector3f> positions, normals;
    std::vector<Color32> colors;
    mesh->GetVertices(positions);
    mesh->GetNormals(normals);
    mesh->GetColors32(colors);
    // The new elements hold no defined values until the loop below writes position, normal and
    // colour. Every mesh vertex is kept, so the submesh's indices can be used without remapping.
    m_Vertices.resize_uninitialized(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
    {
        m_Vertices[i].position = positions[i];
        // A vertex without a normal gets a zero one, which ApplySample turns into zero velocity
        // unless the direction is randomized. A missing colour becomes white.
        m_Vertices[i].normal = i < normals.size() ? normals[i] : Vector3f(0.0f, 0.0f, 0.0f);
        m_Vertices[i].color = i < colors.size() ? colors[i].GetWord() : 0xFFFFFFFFu;
    }
    for (size_t t = 0; t + 2 < list.size(); t += 3)
    {
        MeshEmissionTriangle tri;
        tri.index[0] = list[t];
        tri.index[1] = list[t + 1];
        tri.index[2] = list[t + 2];
        // A triangle naming a vertex the mesh does not have is left out.
        if (tri.index[0] >= m_Vertices.size() || tri.index[1] >= m_Vertices.size() || tri.index[2] >= m_Vertices.size())
            continue;
        const Vector3f& p0 = m_Vertices[tri.index[0]].position;
        // Half the length of the cross product of two sides: sides (2,0,0) and (0,3,0) give 6 / 2
        // = 3.
        tri.area = 0.5f * Magnitude(Cross(m_Vertices[tri.index[1]].position - p0, m_Vertices[tri.index[2]].position - p0));
        // One NaN or infinite area would spoil m_TotalArea, and a NaN would also break the
        // ordering that sort requires. With area 0 the triangle stays listed but adds nothing to
        // the total.
        if (!std::isfinite(tri.area))
            tri.area = 0.0f;
        m_TotalArea += tri.area;
        m_Triangles.push_back(tri);
    }
    // Largest first, so the linear search in SampleMesh tends to stop early and its fallback,
    // index 0, is the largest triangle.
    std::sort(m_Triangles.begin(), m_Triangles.end(),
              [](const MeshEmissionTriangle& a, const MeshEmissionTriangle& b) { return a.area > b.area; });
}

// Handles particles from first to the current end. Their position and velocity must already be
// set: the shape offset is added to the position, and the length of the velocity is kept as the
// speed.
void ShapeModule::PlaceParticles(const ParticleSystemRunState& state, ParticleArrays& particles,
                                 const Matrix4x4f& emitter, size_t first)
{
    const size_t end = particles.GetParticleCount();
    if (type == kShapeMesh)
    {
        SampleMesh(state, particles, emitter, first);
        return;
    }
    const float a = angle / 360.0f * 2.0f * kPi;
    const float cosA = std::cos(a), sinA = std::sin(a);
    const float arcRad = arc / 360.0f * 2.0f * kPi;
    const float R = radius, L = length;
    for (size_t i = first; i < end; ++i)
    {
        // These defaults serve a type without a case below: it emits from the emitter's origin
        // along +z.
        Vector3f p(0.0f, 0.0f, 0.0f), d(0.0f, 0.0f, 1.0f);
        bool scatter = randomDirection;
        switch (type)
        {
        case kShapeSphereVolume:
        case kShapeSphereSurface:
        case kShapeHemisphereVolume:
        case kShapeHemisphereSurface:
        {
            const float z = 1.0f - 2.0f * RandomFloat(random);
            const float theta = 2.0f * kPi * (1.0f - RandomFloat(random));
            const bool volume = type == kShapeSphereVolume || type == kShapeHemisphereVolume;
            // Volume grows with the cube of the radius, so the cube root spreads points evenly: a
            // draw of 0.125 gives k = 0.5, and the inner half of the radius holds an eighth of the
            // volume.
            const float k = volume ? std::cbrt(RandomFloat(random)) : 1.0f;
            const float ring = std::sqrt(std::max(1.0f - z * z, 0.0f));
            p = Vector3f(ring * std::cos(theta), ring * std::sin(theta), z) * (R * k);
            // Folds the lower half onto the upper, which keeps the spread even. It has to precede
            // d = p so that the direction is folded too.
            if (type == kShapeHemisphereVolume || type == kShapeHemisphereSurface)
                p.z = std::fabs(p.z);
            d = p;
            break;
        }
        case kShapeConeBase:
        case kShapeConeBaseRim:
        {
            const float theta = 2.0f * kPi * (1.0f - RandomFloat(random));
            // The square root spreads points evenly over the disc: a value of 0.25 gives r = 0.5,
            // the circle that encloses a quarter of the area.
            const float r = type == kShapeConeBase ? std::sqrt(1.0f - RandomFloat(random)) : 1.0f;
            p = Vector3f(r * std::cos(theta), r * std::sin(theta), 0.0f) * R;
            if (randomDirection)
            {
                // A second disc sample makes the direction independent of the start point while
                // keeping it within the cone's angle.
                const float theta2 = 2.0f * kPi * (1.0f - RandomFloat(random));
                const float r2 = std::sqrt(1.0f - RandomFloat(random));
                d = Vector3f(sinA * r2 * std::cos(theta2), sinA * r2 * std::sin(theta2), cosA);
            }
            else
                d = Vector3f(sinA * r * std::cos(theta), sinA * r * std::sin(theta), cosA);
            // The random direction was already chosen inside the cone; leaving scatter set would
            // let ApplySample replace it with one from the whole sphere.
            scatter = false;
            break;
        }
        case kShapeBoxVolume:
            p = Vector3f(boxX * (0.5f - RandomFloat(random)), boxY * (0.5f - RandomFloat(random)),
                         boxZ * (0.5f - RandomFloat(random)));
            d = Vector3f(0.0f, 0.0f, 1.0f);
            break;
        case kShapeConeFrustumVolume:
        case kShapeConeFrustumSurface:
        {
            const float theta = 2.0f * kPi * (1.0f - RandomFloat(random));
            const float r = type == kShapeConeFrustumVolume ? std::sqrt(1.0f - RandomFloat(random)) : 1.0f;
            const Vector3f base = Vector3f(r * std::cos(theta), r * std::sin(theta), 0.0f) * R;
            // Has length 1 at the rim but only cosA on the axis, so it is divided by cl to make
            // along a true distance. At 60 degrees with r = 0, c is (0,0,0.5), and along = 3 moves
            // the point 3 up, not 1.5. Near 90 degrees c can vanish at the axis, and the point
            // then stays on the base.
            const Vector3f c(sinA * r * std::cos(theta), sinA * r * std::sin(theta), cosA);
            const float along = L * RandomFloat(random);
            const float cl = Magnitude(c);
            p = cl > 1e-5f ? base + c * (along / cl) : base;
            d = c;
            break;
        }
        case kShapeCircleArea:
        {
            const float theta = arcRad * (1.0f - RandomFloat(random));
            const float u = RandomFloat(random);
            // Linear in u, without a square root, so points gather towards the centre: about half
            // of them fall within half the radius, a quarter of the area. The small term keeps rho
            // above zero.
            const float rho = 1e-5f * u + R * (1.0f - u);
            p = Vector3f(rho * std::cos(theta), rho * std::sin(theta), 0.0f);
            d = p;
            break;
        }
        case kShapeCircleRim:
        {
            const float theta = arcRad * (1.0f - RandomFloat(random));
            p = Vector3f(R * std::cos(theta), R * std::sin(theta), 0.0f);
            d = p;
            break;
        }
        case kShapeLineSegment:
            p = Vector3f(R * (1.0f - 2.0f * RandomFloat(random)), 0.0f, 0.0f);
            d = Vector3f(0.0f, 1.0f, 0.0f);
            break;
        default:
            break;
        }
        ApplySample(state, particles, emitter, i, p, d, scatter);
    }
}

// Takes p and d in emitter space; d may have any length. Scale is applied to the point alone, so
// it does not bend the direction.
void ShapeModule::ApplySample(const ParticleSystemRunState& state, ParticleArrays& particles,
                              const Matrix4x4f& emitter, size_t i, Vector3f p, Vector3f d, bool scatter)
{
    if (scatter)
        d = RandomUnitVector(random);
    const float dl = Magnitude(d);
    // A direction too short to normalize becomes zero, and the particle then gets zero velocity.
    d = dl > 1e-5f ? d / dl : Vector3f(0.0f, 0.0f, 0.0f);
    p = Scale(p, state.worldScale);
    const Vector3f rotated = emitter.MultiplyVector3(p);
    particles.position[i] += rotated;
    // Only the length of the incoming velocity survives: (0,0,5) with d = (1,0,0) becomes the
    // emitter's transform of (5,0,0).
    const float speed = Magnitude(particles.velocity[i]);
    particles.velocity[i] = emitter.MultiplyVector3(d * speed);
    if (particles.hasRotationAxis)
    {
        Vector3f axis = Cross(Vector3f(0.0f, 0.0f, 1.0f), d);
        // For a unit d this holds within about 5.7 degrees of the z axis, where the cross product
        // is too short to give a steady axis. The particle's offset is tried next, then +y.
        if (SqrMagnitude(axis) <= 0.01f)
            axis = Cross(Vector3f(0.0f, 0.0f, 1.0f), rotated);
        particles.rotationAxis[i] = SqrMagnitude(axis) > 0.01f ? Normalize(axis) : Vector3f(0.0f, 1.0f, 0.0f);
    }
}

void ShapeModule::SampleMesh(const ParticleSystemRunState& state, ParticleArrays& particles,
                             const Matrix4x4f& emitter, size_t first)
{
    // Without tables the new particles keep the position, velocity and colour they came with.
    if (m_MeshPointer == nullptr || m_Vertices.empty() || m_Triangles.empty())
        return;
    const size_t end = particles.GetParticleCount();
    for (size_t i = first; i < end; ++i)
    {
        Vector3f p, d;
        uint32_t color;
        if (placementMode == kPlacementVertex)
        {
            // Each vertex is equally likely whatever the size of its triangles, so densely
            // modelled regions emit more.
            const MeshEmissionVertex& v = m_Vertices[RandomNext(random) % m_Vertices.size()];
            p = v.position;
            d = v.normal;
            color = v.color;
        }
        else
        {
            // Picks a triangle in proportion to its area: with areas 6, 3 and 1, a target of 7
            // passes the first sum, 6, and stops at the second, 9. The total was summed before
            // sorting, so rounding can leave sum just below target; pick then stays 0.
            const float target = (1.0f - RandomFloat(random)) * m_TotalArea;
            size_t pick = 0;
            float sum = 0.0f;
            for (size_t t = 0; t < m_Triangles.size(); ++t)
            {
                sum += m_Triangles[t].area;
                if (sum >= target)
                {
                    pick = t;
                    break;
                }
            }
            float w[3] = {RandomFloat(random), RandomFloat(random), 0.0f};
            // Folds the unit square onto the triangle, keeping the spread even: 0.8 and 0.7 become
            // 0.2 and 0.3, and the third weight is 0.5.
            if (w[0] + w[1] > 1.0f)
            {
                w[0] = 1.0f - w[0];
                w[1] = 1.0f - w[1];
            }
            w[2] = 1.0f - w[0] - w[1];
            if (placementMode == kPlacementEdge)
            {
                // The corner opposite the chosen edge gives half its weight
                // to each of the two others.
                const uint32_t corner = RandomNext(random) % 3;
                // Weights 0.2, 0.3, 0.5 with corner 2 chosen become 0.45, 0.55, 0, so the sum
                // stays 1 and the point lies on the edge.
                const float half = 0.5f * w[corner];
                w[(corner + 1) % 3] += half;
                w[(corner + 2) % 3] += half;
                w[corner] = 0.0f;
            }
            const MeshEmissionTriangle& tri = m_Triangles[pick];
            const MeshEmissionVertex* v[3] = {&m_Vertices[tri.index[0]], &m_Vertices[tri.index[1]],
                                              &m_Vertices[tri.index[2]]};
            p = v[0]->position * w[0] + v[1]->position * w[1] + v[2]->position * w[2];
            d = v[0]->normal * w[0] + v[1]->normal * w[1] + v[2]->normal * w[2];
            float c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = Channel(v[0]->color, k) * w[0] + Channel(v[1]->color, k) * w[1] + Channel(v[2]->color, k) * w[2];
            color = ColorFromFloats(c[0], c[1], c[2], c[3]);
        }
        // Tints the colour the particle already has instead of replacing it, so a white vertex
        // leaves it unchanged.
        particles.color[i] = Modulate(particles.color[i], color);
        ApplySample(state, particles, emitter, i, p, d, randomDirection);
    }
}

// Builds a box of start points (smin, smax) and a box of directions (dmin, dmax), then extends the
// first by the travel distances. The scale affects the start box but not the distances.
void ShapeModule::ComputeEmissionBounds(const Vector3f& scale, float nearDistance, float farDistance, Vector3f& lo,
                                        Vector3f& hi) const
{
    const float R = radius;
    const float a = angle / 360.0f * 2.0f * kPi;
    const float sinA = std::sin(a);
    Vector3f smin(-R, -R, -R), smax(R, R, R);
    Vector3f dmin(-1.0f, -1.0f, -1.0f), dmax(1.0f, 1.0f, 1.0f);
    const bool cone = type == kShapeConeBase || type == kShapeConeBaseRim || type == kShapeConeFrustumVolume ||
                      type == kShapeConeFrustumSurface;
    switch (type)
    {
    case kShapeHemisphereVolume:
    case kShapeHemisphereSurface:
        smin.z = 0.0f;
        dmin.z = 0.0f;
        break;
    case kShapeConeBase:
    case kShapeConeBaseRim:
        smin.z = smax.z = 0.0f;
        break;
    case kShapeBoxVolume:
        smax = Vector3f(boxX, boxY, boxZ) * 0.5f;
        smin = -smax;
        dmin = Vector3f(0.0f, 0.0f, 0.0f);
        dmax = Vector3f(0.0f, 0.0f, 1.0f);
        break;
    case kShapeMesh:
        if (m_MeshPointer != nullptr && m_MeshPointer->GetSubMeshCount() > 0)
        {
            const AABB& box = m_MeshPointer->GetSubMesh(0).localAABB;
            smin = box.m_Center - box.m_Extent;
            smax = box.m_Center + box.m_Extent;
        }
        else
            smin = smax = Vector3f(0.0f, 0.0f, 0.0f);
        break;
    case kShapeConeFrustumVolume:
    case kShapeConeFrustumSurface:
    {
        // Inner points travel along the normalized cone direction, which
        // reaches the full length at the axis: the volume is as deep as that.
        const float h = R + length * sinA;
        smin = Vector3f(-h, -h, 0.0f);
        smax = Vector3f(h, h, type == kShapeConeFrustumVolume ? length : length * std::cos(a));
        break;
    }
    case kShapeCircleArea:
    case kShapeCircleRim:
        // Flat shapes get a small thickness so the box has some depth. The arc is ignored, and the
        // full circle contains any part of it.
        smin = Vector3f(-R, -R, -0.1f);
        smax = Vector3f(R, R, 0.1f);
        break;
    case kShapeLineSegment:
        smin = Vector3f(-R, -0.1f, -0.1f);
        smax = Vector3f(R, 0.1f, 0.1f);
        dmin = Vector3f(0.0f, 0.0f, 0.0f);
        dmax = Vector3f(0.0f, 1.0f, 0.0f);
        break;
    default:
        break;
    }
    if (cone)
    {
        dmin = Vector3f(-sinA, -sinA, 0.0f);
        dmax = Vector3f(sinA, sinA, 1.0f);
    }
    float nearD = nearDistance, farD = farDistance;
    // Cone bases are left out because their random directions stay inside the cone. Other shapes
    // may then emit any way, so the sign of a distance no longer matters.
    if (randomDirection && type != kShapeConeBase && type != kShapeConeBaseRim)
    {
        dmin = Vector3f(-1.0f, -1.0f, -1.0f);
        dmax = Vector3f(1.0f, 1.0f, 1.0f);
        nearD = std::fabs(nearD);
        farD = std::fabs(farD);
    }
    smin = Scale(smin, scale);
    smax = Scale(smax, scale);
    for (int k = 0; k < 3; ++k)
    {
        // For a box 2 deep at scale 1, near 0 and far 10, z runs from -1 + 0 = -1 to 1 + 10 = 11.
        // The clamps to 0 keep travel in one direction from shrinking the opposite side.
        lo[k] = std::min({nearD * dmax[k], nearD * dmin[k], smin[k] + std::min(farD * dmin[k], 0.0f)});
        hi[k] = std::max({smax[k] + std::max(farD * dmax[k], 0.0f), nearD * dmax[k], nearD * dmin[k]});
    }
}
