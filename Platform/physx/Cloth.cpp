// Cloth: a fabric of rest lengths and a small position solver over it.
#include "Platform/physx/internal/BulletScene.h"
#include "core/log/Assert.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace physx
{
// Builds a cloth from a triangle mesh and moves it with a position-based solver.
// PxClothFabricCreate turns the mesh into edges with rest lengths, stretch edges first and bending
// edges after them, and createCloth pairs such a fabric with one cloth's particles. The setters
// store poses, constraints, colliders and tuning values in the cloth's Impl, where step picks up
// what it needs to advance the particles. Positions are kept in the cloth's own frame, so step and
// getWorldBounds convert through the pose. The particle count is fixed at creation, and the
// per-particle arrays rely on that.
struct ClothEdge
{
    PxU32 a, b;
    PxReal rest;
    // Selects the entry of the cloth's stretch array whose stiffness scales this edge's correction
    // in step.
    PxClothFabricPhaseType::Enum phase;
};

// The fabric holds no per-cloth state: stiffness lives in PxCloth::Impl, so two cloths can use the
// same edges with different settings.
struct PxClothFabric::Impl
{
    std::vector<ClothEdge> edges;
    std::vector<PxClothFabricPhaseType::Enum> phases;
};

struct PxCloth::Impl
{
    // Positions in the cloth's frame. The difference between the two arrays is the velocity, as
    // displacement per step; both keep the same length.
    std::vector<PxClothParticle> particles, previous;
    bool locked = false;
    PxClothParticleData data;
    // The pose in force and the one the next step moves to. They differ only between setTargetPose
    // and the step or reset that follows it.
    PxTransform pose, target;
    bool interpolate = true;
    // Either empty, meaning no such constraint, or one entry per particle, so step can index them
    // with the particle's index.
    std::vector<PxClothParticleMotionConstraint> motion, separation;
    std::vector<PxClothCollisionSphere> spheres;
    // Pairs of indices into spheres. Both must stay below spheres.size(), because step uses them
    // without a check.
    std::vector<std::pair<PxU32, PxU32>> capsules;
    PxClothStretchConfig stretch[PxClothFabricPhaseType::eCOUNT];
    PxClothTetherConfig tether;
    PxVec3 damping;
    PxReal inertia = 1, friction = 0, massScale = 0, frequency = 60, sleepVelocity = 0;
    PxU32 flags = 0;
    // Four consecutive entries belong to one virtual particle.
    std::vector<PxU32> virtualIndices;
    std::vector<PxVec3> virtualWeights;
};

namespace
{
// Steps to the triangle's row by the byte stride, so rows may carry extra data after the three
// indices. 16-bit indices are widened to 32.
PxU32 ReadIndex(const PxBoundedData& triangles, bool sixteen, PxU32 triangle, int corner)
{
    const unsigned char* base = static_cast<const unsigned char*>(triangles.data) + size_t(triangle) * triangles.stride;
    if (sixteen)
        return reinterpret_cast<const PxU16*>(base)[corner];
    return reinterpret_cast<const PxU32*>(base)[corner];
}

btVector3 PointOf(const PxBoundedData& points, PxU32 i)
{
    VELTO_ASSERT(points.data != nullptr && i < points.count);
    const PxReal* p =
        reinterpret_cast<const PxReal*>(static_cast<const unsigned char*>(points.data) + size_t(i) * points.stride);
    return btVector3(p[0], p[1], p[2]);
}

void ReportInvalid(const char* message)
{
    if (PxFoundation* foundation = PxGetFoundation())
        foundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, "%s", message);
}

// Moves p along the ray from the centre until it lies on the surface; a point outside is left
// alone. With radius 2 and p at distance 1, the offset is doubled. A point practically at the
// centre has no usable direction and stays where it is, which also avoids dividing by zero.
void PushOutOf(btVector3& p, const btVector3& centre, btScalar radius)
{
    const btVector3 d = p - centre;
    const btScalar len = d.length();
    if (len < radius && len > 1e-9f)
        p = centre + d * (radius / len);
}

// Closest point of the segment a-b to p, and its parameter.
btScalar SegmentParameter(const btVector3& p, const btVector3& a, const btVector3& b)
{
    const btVector3 ab = b - a;
    const btScalar len2 = ab.length2();
    // Clamping keeps the result on the segment: 0 is a, 1 is b. A segment of no length gives 0, so
    // a capsule between two coincident spheres acts at its first one.
    return len2 > 0 ? std::clamp((p - a).dot(ab) / len2, btScalar(0), btScalar(1)) : btScalar(0);
}
} // namespace

PxClothFabric::~PxClothFabric()
{
    delete mImpl;
}

void PxClothFabric::release()
{
    delete this;
}

PxU32 PxClothFabric::getNbPhases() const
{
    return static_cast<PxU32>(mImpl->phases.size());
}

PxClothFabricPhaseType::Enum PxClothFabric::getPhaseType(PxU32 phase) const
{
    return phase < mImpl->phases.size() ? mImpl->phases[phase] : PxClothFabricPhaseType::eINVALID;
}

// Triangle edges are the stretch phase; the edge between the far corners of
// two triangles sharing an edge is the bending phase.
PxClothFabric* PxClothFabricCreate(PxPhysics&, const PxClothMeshDesc& desc, const PxVec3&, bool)
{
    const bool sixteen = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    // These checks come before any read, since PointOf asserts on missing data. A row must hold
    // three whole indices: 6 bytes for 16-bit ones, 12 otherwise.
    if (desc.points.count == 0 || desc.points.data == nullptr || desc.points.stride < sizeof(PxVec3) ||
        desc.triangles.count == 0 || desc.triangles.data == nullptr ||
        desc.triangles.stride < (sixteen ? 3 * sizeof(PxU16) : 3 * sizeof(PxU32)))
    {
        ReportInvalid("PxClothFabricCreate: empty or malformed mesh description");
        return nullptr;
    }
    std::map<std::pair<PxU32, PxU32>, PxU32> opposite; // edge -> far corner of its first triangle
    auto* fabric = new PxClothFabric();
    fabric->mImpl = new PxClothFabric::Impl();
    fabric->mParticles = desc.points.count;
    std::vector<ClothEdge>& edges = fabric->mImpl->edges;
    std::vector<ClothEdge> bending;
    auto length = [&](PxU32 a, PxU32 b) { return PointOf(desc.points, a).distance(PointOf(desc.points, b)); };
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
    {
        const PxU32 v[3] = {ReadIndex(desc.triangles, sixteen, t, 0), ReadIndex(desc.triangles, sixteen, t, 1),
                            ReadIndex(desc.triangles, sixteen, t, 2)};
        // Checked before the corners are used, so the stored edges never point past the particles.
        // The half-built fabric is released on failure.
        if (v[0] >= desc.points.count || v[1] >= desc.points.count || v[2] >= desc.points.count)
        {
            ReportInvalid("PxClothFabricCreate: triangle index out of range");
            fabric->release();
            return nullptr;
        }
        for (int e = 0; e < 3; ++e)
        {
            // Sorting the ends gives an edge the same key whichever way a triangle winds around
            // it. The corner that is not on the edge becomes far.
            const PxU32 a = std::min(v[e], v[(e + 1) % 3]), b = std::max(v[e], v[(e + 1) % 3]), far = v[(e + 2) % 3];
            if (a == b)
                continue;
            // emplace leaves an existing entry alone, so a repeated edge gets no second stretch
            // constraint. For triangles (0,1,2) and (2,1,3), edge 1-2 is first stored with far
            // corner 0; the second triangle finds it there and adds the bending pair 0-3. The
            // result is five stretch edges and one bending edge.
            auto [it, fresh] = opposite.emplace(std::make_pair(a, b), far);
            if (fresh)
                edges.push_back({a, b, length(a, b), PxClothFabricPhaseType::eVERTICAL});
            else if (it->second != far)
                bending.push_back({it->second, far, length(it->second, far), PxClothFabricPhaseType::eBENDING});
        }
    }
    // A phase is listed only when it has edges, so a single triangle yields one phase and no
    // bending.
    if (!edges.empty())
        fabric->mImpl->phases.push_back(PxClothFabricPhaseType::eVERTICAL);
    if (!bending.empty())
        fabric->mImpl->phases.push_back(PxClothFabricPhaseType::eBENDING);
    // Bending goes after stretch, and step solves the edges in this order in each pass.
    edges.insert(edges.end(), bending.begin(), bending.end());
    return fabric;
}

// The particle array must hold as many entries as the fabric has particles, because that many are
// copied. Edge indices were checked against the same mesh's point count. Returns null for a
// missing array or an empty fabric.
PxCloth* PxPhysics::createCloth(const PxTransform& globalPose, PxClothFabric& fabric,
                                const PxClothParticle* particles, PxU32 flags)
{
    if (particles == nullptr || fabric.getNbParticles() == 0)
        return nullptr;
    auto* cloth = new PxCloth();
    cloth->mFabric = &fabric;
    cloth->mImpl = new PxCloth::Impl();
    PxCloth::Impl& c = *cloth->mImpl;
    c.particles.assign(particles, particles + fabric.getNbParticles());
    // Equal arrays mean zero velocity, so the cloth starts at rest.
    c.previous = c.particles;
    c.pose = c.target = globalPose;
    c.flags = flags;
    return cloth;
}

PxCloth::~PxCloth()
{
    delete mImpl;
}

void PxCloth::release()
{
    // The scene has to let go of the cloth before the memory is freed.
    if (mScene != nullptr)
        mScene->removeActor(*this, false);
    delete this;
}

PxU32 PxCloth::getNbParticles() const
{
    return static_cast<PxU32>(mImpl->particles.size());
}

// Hands out pointers straight into the particle arrays, so writes take effect without a copy back.
// Only one lock can be held: a second call returns null until unlock. The pointers stay usable
// because the arrays are not resized after creation.
PxClothParticleData* PxCloth::lockParticleData(PxClothParticleDataFlag::Enum)
{
    if (mImpl->locked)
        return nullptr;
    mImpl->locked = true;
    mImpl->data.mCloth = this;
    mImpl->data.particles = mImpl->particles.data();
    mImpl->data.previousParticles = mImpl->previous.data();
    return &mImpl->data;
}

void PxClothParticleData::unlock()
{
    if (mCloth != nullptr)
        mCloth->mImpl->locked = false;
}

// A null argument leaves that array as it was. Passing only current therefore also changes the
// velocity, since step derives it from the gap to previous; pass the same positions twice to place
// the cloth at rest.
void PxCloth::setParticles(const PxClothParticle* current, const PxClothParticle* previous)
{
    if (current != nullptr)
        std::copy(current, current + mImpl->particles.size(), mImpl->particles.begin());
    if (previous != nullptr)
        std::copy(previous, previous + mImpl->previous.size(), mImpl->previous.begin());
}

void PxCloth::setGlobalPose(const PxTransform& pose)
{
    // Setting both makes this a teleport: the next step sees no frame motion and the particles get
    // no drag from it.
    mImpl->pose = mImpl->target = pose;
}

PxTransform PxCloth::getGlobalPose() const
{
    return mImpl->pose;
}

// The pose itself changes in the next step, which turns the difference into drag on the particles
// according to the inertia scale.
void PxCloth::setTargetPose(const PxTransform& pose)
{
    mImpl->target = pose;
}

PxTransform PxCloth::getTargetPose() const
{
    return mImpl->target;
}

// Jumps to the target without dragging the particles, and drops their velocity by making previous
// equal to current.
void PxCloth::clearInterpolation()
{
    mImpl->pose = mImpl->target;
    mImpl->previous = mImpl->particles;
}

// Null removes the constraints; otherwise the array must hold one entry per particle.
void PxCloth::setMotionConstraints(const PxClothParticleMotionConstraint* constraints)
{
    if (constraints == nullptr)
        mImpl->motion.clear();
    else
        mImpl->motion.assign(constraints, constraints + mImpl->particles.size());
}

PxU32 PxCloth::getNbMotionConstraints() const
{
    return static_cast<PxU32>(mImpl->motion.size());
}

bool PxCloth::getMotionConstraints(PxClothParticleMotionConstraint* out) const
{
    if (mImpl->motion.empty())
        return false;
    std::copy(mImpl->motion.begin(), mImpl->motion.end(), out);
    return true;
}

void PxCloth::setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints)
{
    if (constraints == nullptr)
        mImpl->separation.clear();
    else
        mImpl->separation.assign(constraints, constraints + mImpl->particles.size());
}

PxU32 PxCloth::getNbSeparationConstraints() const
{
    return static_cast<PxU32>(mImpl->separation.size());
}

bool PxCloth::getSeparationConstraints(PxClothParticleSeparationConstraint* out) const
{
    if (mImpl->separation.empty())
        return false;
    std::copy(mImpl->separation.begin(), mImpl->separation.end(), out);
    return true;
}

// Null clears the spheres whatever the count says. Capsules that refer to a sphere no longer
// present are removed: going from four spheres to two keeps capsule (0,1) and drops (1,3).
void PxCloth::setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count)
{
    mImpl->spheres.assign(spheres, spheres + (spheres != nullptr ? count : 0));
    auto& capsules = mImpl->capsules;
    const size_t n = mImpl->spheres.size();
    capsules.erase(std::remove_if(capsules.begin(), capsules.end(),
                                  [n](const std::pair<PxU32, PxU32>& c) { return c.first >= n || c.second >= n; }),
                   capsules.end());
}

PxU32 PxCloth::getNbCollisionSpheres() const
{
    return static_cast<PxU32>(mImpl->spheres.size());
}

void PxCloth::getCollisionSpheres(PxClothCollisionSphere* out) const
{
    std::copy(mImpl->spheres.begin(), mImpl->spheres.end(), out);
}

// A pair naming a sphere that does not exist is ignored without a report, so the spheres have to
// be set before the capsules.
void PxCloth::addCollisionCapsule(PxU32 first, PxU32 second)
{
    if (first < mImpl->spheres.size() && second < mImpl->spheres.size())
        mImpl->capsules.emplace_back(first, second);
}

PxU32 PxCloth::getNbCollisionCapsules() const
{
    return static_cast<PxU32>(mImpl->capsules.size());
}

void PxCloth::getCollisionCapsule(PxU32 index, PxU32& first, PxU32& second) const
{
    first = second = 0;
    VELTO_FAIL_IF(index >= mImpl->capsules.size(), "PxCloth::getCollisionCapsule: capsule index out of range");
    first = mImpl->capsules.at(index).first;
    second = mImpl->capsules.at(index).second;
}

void PxCloth::setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config)
{
    // Both ends of the range are excluded because the type is used directly as an array index.
    // Other values are ignored here, and the getter answers them with a default config.
    if (type > PxClothFabricPhaseType::eINVALID && type < PxClothFabricPhaseType::eCOUNT)
        mImpl->stretch[type] = config;
}

PxClothStretchConfig PxCloth::getStretchConfig(PxClothFabricPhaseType::Enum type) const
{
    return type > PxClothFabricPhaseType::eINVALID && type < PxClothFabricPhaseType::eCOUNT ? mImpl->stretch[type]
                                                                                             : PxClothStretchConfig();
}

void PxCloth::setTetherConfig(const PxClothTetherConfig& config)
{
    mImpl->tether = config;
}

PxClothTetherConfig PxCloth::getTetherConfig() const
{
    return mImpl->tether;
}

void PxCloth::setDampingCoefficient(const PxVec3& d)
{
    mImpl->damping = d;
}

PxVec3 PxCloth::getDampingCoefficient() const
{
    return mImpl->damping;
}

void PxCloth::setInertiaScale(PxReal s)
{
    mImpl->inertia = s;
}

PxReal PxCloth::getInertiaScale() const
{
    return mImpl->inertia;
}

void PxCloth::setFrictionCoefficient(PxReal f)
{
    mImpl->friction = f;
}

PxReal PxCloth::getFrictionCoefficient() const
{
    return mImpl->friction;
}

void PxCloth::setCollisionMassScale(PxReal s)
{
    mImpl->massScale = s;
}

PxReal PxCloth::getCollisionMassScale() const
{
    return mImpl->massScale;
}

void PxCloth::setClothFlag(PxClothFlag::Enum flag, bool value)
{
    mImpl->flags = value ? (mImpl->flags | flag) : (mImpl->flags & ~static_cast<PxU32>(flag));
}

PxU32 PxCloth::getClothFlags() const
{
    return mImpl->flags;
}

// Reads four indices per virtual particle, so 3 particles need an array of 12. A null array clears
// its part, and both arrays are copied.
void PxCloth::setVirtualParticles(PxU32 numParticles, const PxU32* indices, PxU32 numWeights, const PxVec3* weights)
{
    mImpl->virtualIndices.assign(indices, indices + (indices != nullptr ? size_t(numParticles) * 4 : 0));
    mImpl->virtualWeights.assign(weights, weights + (weights != nullptr ? numWeights : 0));
}

PxU32 PxCloth::getNbVirtualParticles() const
{
    return static_cast<PxU32>(mImpl->virtualIndices.size() / 4);
}

// The caller's array needs four entries per virtual particle.
void PxCloth::getVirtualParticles(PxU32* indices) const
{
    std::copy(mImpl->virtualIndices.begin(), mImpl->virtualIndices.end(), indices);
}

void PxCloth::getVirtualParticleWeights(PxVec3* weights) const
{
    std::copy(mImpl->virtualWeights.begin(), mImpl->virtualWeights.end(), weights);
}

PxU32 PxCloth::getNbVirtualParticleWeights() const
{
    return static_cast<PxU32>(mImpl->virtualWeights.size());
}

void PxCloth::setSolverFrequency(PxReal frequency)
{
    mImpl->frequency = frequency;
}

PxReal PxCloth::getSolverFrequency() const
{
    return mImpl->frequency;
}

void PxCloth::setSleepLinearVelocity(PxReal v)
{
    mImpl->sleepVelocity = v;
}

PxReal PxCloth::getSleepLinearVelocity() const
{
    return mImpl->sleepVelocity;
}

PxBounds3 PxCloth::getWorldBounds(PxReal inflation) const
{
    PxBounds3 b;
    if (mImpl->particles.empty())
    {
        // With no particles the bounds shrink to a point at the cloth's position.
        b.minimum = b.maximum = mImpl->pose.p;
        return b;
    }
    const btTransform pose = ToBt(mImpl->pose);
    // Starting with the limits reversed lets the first particle set both of them.
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (const PxClothParticle& p : mImpl->particles)
    {
        const btVector3 w = pose * ToBt(p.pos);
        lo.setMin(w);
        hi.setMax(w);
    }
    // Inflation is a factor on the half size, not a margin: 1 gives the tight box, and 1.5 turns a
    // span of 0 to 2 into -0.5 to 2.5.
    const btVector3 centre = (lo + hi) * 0.5f, extents = (hi - lo) * 0.5f * inflation;
    b.minimum = ToPx(centre - extents);
    b.maximum = ToPx(centre + extents);
    return b;
}

// Verlet integration in the cloth's frame, then solver passes over the edge
// lengths and the constraints. Moving the frame to the target carries the
// particles along by 1 - inertia scale.
void PxCloth::step(PxReal dt, const PxVec3& gravity)
{
    Impl& c = *mImpl;
    // Written as a negation so that a NaN time step is refused along with zero and negative ones.
    if (c.particles.empty() || !(dt > 0))
        return;
    const btTransform from = ToBt(c.pose), to = ToBt(c.target);
    // Takes a position in the old frame to the same world point expressed in the new frame. It
    // must be computed before the pose is overwritten below.
    const btTransform carry = to.inverse() * from;
    const btScalar inertia = std::clamp(c.inertia, 0.0f, 1.0f);
    c.pose = c.target;
    btVector3 g(0, 0, 0);
    // Particles live in the cloth's frame, so world gravity is turned into that frame.
    if ((getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) == 0)
        g = quatRotate(to.getRotation().inverse(), ToBt(gravity));
    // The share of the velocity kept per step, axis by axis: damping 0.1 keeps 0.9.
    const btVector3 keep = btVector3(1, 1, 1) - ToBt(c.damping);
    std::vector<btVector3> p(c.particles.size());
    for (size_t i = 0; i < p.size(); ++i)
    {
        p[i] = ToBt(c.particles[i].pos);
        // A particle with no inverse weight is pinned: it keeps its local position and so follows
        // the frame completely.
        if (c.particles[i].invWeight <= 0)
            continue;
        const btVector3 held = carry * p[i];
        // Inertia 1 leaves the particle where it was in the world, and 0 moves it rigidly with the
        // frame. If the frame shifts by 1 and inertia is 0.25, the local position changes by
        // -0.25, so the particle travels 0.75 in the world.
        const btVector3 start = p[i].lerp(held, inertia);
        const btVector3 velocity = (p[i] - ToBt(c.previous[i].pos)) * keep;
        // Storing the carried position, not the old one, keeps the frame's shift out of the next
        // step's velocity.
        c.previous[i].pos = ToPx(start);
        // Velocity is already a displacement per step, so only gravity is multiplied by the time
        // step, twice.
        p[i] = start + velocity + g * (dt * dt);
    }
    auto weight = [&](PxU32 i) { return c.particles[i].invWeight; };
    // The frequency is in passes per second: 240 at a step of 1/60 gives 4 passes. At least one
    // pass runs, and 64 caps the cost of a long step.
    const int passes = std::clamp(static_cast<int>(std::lround(c.frequency * dt)), 1, 64);
    for (int pass = 0; pass < passes; ++pass)
    {
        for (const ClothEdge& e : mFabric->impl()->edges)
        {
            const PxReal wa = weight(e.a), wb = weight(e.b);
            const btVector3 d = p[e.b] - p[e.a];
            const btScalar len = d.length();
            // Skips edges with both ends pinned and edges too short to give a direction; both
            // would divide by zero.
            if (wa + wb <= 0 || len < 1e-9f)
                continue;
            // The error is shared by inverse weight. With length 3, rest 2, stiffness 1 and equal
            // weights, each end moves 0.5; if one end is pinned, the other moves the full 1.
            // Positions change in place, so later edges in the pass see the result.
            const btVector3 corr = d * ((len - e.rest) / len * c.stretch[e.phase].stiffness / (wa + wb));
            p[e.a] += corr * wa;
            p[e.b] -= corr * wb;
        }
        // These limits run after the edges in each pass, and collisions come after the motion
        // limit, so where they disagree the collision has the later say.
        for (size_t i = 0; i < p.size(); ++i)
        {
            if (c.particles[i].invWeight <= 0)
                continue;
            if (!c.motion.empty())
            {
                const btVector3 centre = ToBt(c.motion[i].pos);
                const btScalar r = std::max(c.motion[i].radius, 0.0f), len = (p[i] - centre).length();
                // Pulls the particle back to the sphere's surface. Radius 0 holds it at the
                // centre, and len is above zero here, so the division is defined.
                if (len > r)
                    p[i] = centre + (p[i] - centre) * (r / len);
            }
            if (!c.separation.empty())
                PushOutOf(p[i], ToBt(c.separation[i].pos), c.separation[i].radius);
            for (const PxClothCollisionSphere& s : c.spheres)
                PushOutOf(p[i], ToBt(s.pos), s.radius);
            for (const auto& [first, second] : c.capsules)
            {
                const PxClothCollisionSphere &a = c.spheres[first], &b = c.spheres[second];
                const btScalar t = SegmentParameter(p[i], ToBt(a.pos), ToBt(b.pos));
                // The radius varies along the axis, so the capsule may taper: end radii 1 and 3
                // give 2 halfway.
                PushOutOf(p[i], ToBt(a.pos).lerp(ToBt(b.pos), t), a.radius + (b.radius - a.radius) * t);
            }
        }
    }
    for (size_t i = 0; i < p.size(); ++i)
        c.particles[i].pos = ToPx(p[i]);
}
} // namespace physx
