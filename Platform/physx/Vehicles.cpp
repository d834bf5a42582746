// Vehicles: batched wheel rays through the scene's ray cast and the batch
// query's pre-filter, and the wheel results computed from them.
#include "Platform/physx/PhysX.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace physx
{
namespace
{
PxVec3 Add(const PxVec3& a, const PxVec3& b)
{
    return PxVec3(a.x + b.x, a.y + b.y, a.z + b.z);
}

PxVec3 Scale(const PxVec3& a, PxReal s)
{
    return PxVec3(a.x * s, a.y * s, a.z * s);
}

// Expects a unit quaternion, since nothing here normalizes it. A quarter turn about z, q = (0, 0,
// 0.7071, 0.7071), takes (1, 0, 0) to (0, 1, 0): t is (0, 1.414, 0), w times t gives y = 1, and u
// x t takes x back to 0.
PxVec3 Rotate(const PxQuat& q, const PxVec3& v)
{
    // v + 2w(u x v) + 2u x (u x v)
    const PxVec3 u(q.x, q.y, q.z);
    // t already holds the factor 2 of both terms, so the return line needs only v + w t + u x t.
    const PxVec3 t(2 * (u.y * v.z - u.z * v.y), 2 * (u.z * v.x - u.x * v.z), 2 * (u.x * v.y - u.y * v.x));
    return PxVec3(v.x + q.w * t.x + (u.y * t.z - u.z * t.y), v.y + q.w * t.y + (u.z * t.x - u.x * t.z),
                  v.z + q.w * t.z + (u.x * t.y - u.y * t.x));
}

PxVec3 Normalized(const PxVec3& v)
{
    const PxReal len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector has no direction and would divide by zero, so it becomes straight down the y
    // axis. Callers can count on a unit result for ordinary finite input.
    return len > 0 ? Scale(v, 1 / len) : PxVec3(0, -1, 0);
}

// The batch query's pre-filter shader seen as a scene query filter.
class ShaderFilter : public PxQueryFilterCallback
{
public:
    explicit ShaderFilter(PxBatchQueryPreFilterShader shader) : m_Shader(shader) {}
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor*,
                                   PxHitFlags& flags) override
    {
        // The shader gets the ray's filter data first and the shape's second, with no constant
        // block. Its return value decides whether the shape blocks, and it may change the hit
        // flags for this shape.
        return m_Shader(filterData, shape->getQueryFilterData(), nullptr, 0, flags);
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eBLOCK; }

private:
    PxBatchQueryPreFilterShader m_Shader;
};
} // namespace

// --- Batch query ---------------------------------------------------------------

PxBatchQuery::~PxBatchQuery()
{
    // Only the ray queue belongs to the query. The result and hit buffers in the descriptor stay
    // the caller's and must still exist when execute() writes to them.
    delete[] mRays;
}

void PxBatchQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, const PxFilterData& filterData,
                           void* userData)
{
    // A ray beyond the limit is dropped without any signal, so a caller that needs each ray's
    // result must count them first, as PxVehicleSuspensionRaycasts does.
    if (mNbQueued >= mDesc.maxRaycastsPerExecute)
        return;
    // The position in the queue is also the index of the ray's result, so the order of calls
    // decides where each answer lands.
    mRays[mNbQueued++] = Ray{origin, unitDir, distance, filterData, userData};
}

// Casts the queued rays one after another and writes result i for ray i. Each run starts again at
// index 0 of the caller's buffers and overwrites the results of the run before.
void PxBatchQuery::execute()
{
    const PxU32 flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC |
                        (mDesc.preFilterShader != nullptr ? static_cast<PxU32>(PxQueryFlag::ePREFILTER) : 0u);
    // Built even when there is no shader, but handed to the scene only when there is one; without
    // that test a null function pointer would be called.
    ShaderFilter filter(mDesc.preFilterShader);
    for (PxU32 i = 0; i < mNbQueued; ++i)
    {
        const Ray& ray = mRays[i];
        PxRaycastQueryResult& out = mDesc.userRaycastResultBuffer[i];
        // Clearing the slot first keeps a hit from an earlier run from showing through when this
        // ray misses.
        out = PxRaycastQueryResult();
        out.userData = ray.userData;
        PxRaycastBuffer hit;
        if (mScene->raycast(ray.origin, ray.dir, ray.distance, hit, PxHitFlag::eDEFAULT,
                            PxQueryFilterData(ray.filterData, flags), mDesc.preFilterShader ? &filter : nullptr) &&
            hit.hasBlock)
        {
            out.hasBlock = true;
            out.block = hit.block;
            // The single blocking hit is also offered as a touch list of one, stored in slot i of
            // the hit buffer. This is why PxCreateBatchQuery insists on at least one hit slot per
            // ray.
            mDesc.userRaycastHitBuffer[i] = hit.block;
            out.touches = &mDesc.userRaycastHitBuffer[i];
            out.nbTouches = 1;
        }
    }
    mNbResults = mNbQueued;
    // Emptying the queue lets the same query be filled again, while mNbResults keeps the count of
    // the finished run.
    mNbQueued = 0;
}

PxBatchQuery* PxCreateBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc)
{
    // Returns null on missing buffers or a hit buffer shorter than the ray limit, because
    // execute() writes to both without checking.
    if (desc.userRaycastResultBuffer == nullptr || desc.userRaycastHitBuffer == nullptr ||
        desc.raycastHitBufferSize < desc.maxRaycastsPerExecute)
        return nullptr;
    PxBatchQuery* query = new (std::nothrow) PxBatchQuery(scene, desc);
    if (query == nullptr)
        return nullptr;
    // At least one element is allocated, so a limit of zero still gives a valid query, one whose
    // raycast() drops each ray.
    query->mRays = new (std::nothrow) PxBatchQuery::Ray[std::max<PxU32>(desc.maxRaycastsPerExecute, 1)];
    if (query->mRays == nullptr)
    {
        query->release();
        return nullptr;
    }
    return query;
}

// --- Wheels ----------------------------------------------------------------------

PxVehicleWheelsSimData* PxVehicleWheelsSimData::allocate(PxU32 nbWheels)
{
    PxVehicleWheelsSimData* data = new PxVehicleWheelsSimData();
    data->mNbWheels = nbWheels;
    // The spare element for a count of zero gives the getters' fallback to wheel 0 something to
    // refer to.
    data->mWheels = new Wheel[std::max<PxU32>(nbWheels, 1)];
    return data;
}

// Destroys the object as well as its array, so it suits only data made by allocate(), and the
// pointer is dead afterwards.
void PxVehicleWheelsSimData::free()
{
    delete[] mWheels;
    delete this;
}

void PxVehicleWheelsSimData::setWheelData(PxU32 wheel, const PxVehicleWheelData& data)
{
    if (wheel < mNbWheels)
        mWheels[wheel].wheel = data;
}

const PxVehicleWheelData& PxVehicleWheelsSimData::getWheelData(PxU32 wheel) const
{
    // A reference must refer to something, so an index out of range yields wheel 0's data rather
    // than an error. The setters ignore such an index instead.
    return mWheels[wheel < mNbWheels ? wheel : 0].wheel;
}

void PxVehicleWheelsSimData::setSuspensionData(PxU32 wheel, const PxVehicleSuspensionData& data)
{
    if (wheel < mNbWheels)
        mWheels[wheel].suspension = data;
}

const PxVehicleSuspensionData& PxVehicleWheelsSimData::getSuspensionData(PxU32 wheel) const
{
    return mWheels[wheel < mNbWheels ? wheel : 0].suspension;
}

void PxVehicleWheelsSimData::setSuspTravelDirection(PxU32 wheel, const PxVec3& dir)
{
    // Stored at unit length because LineOf multiplies it by distances and passes it on as the
    // ray's direction.
    if (wheel < mNbWheels)
        mWheels[wheel].travelDirection = Normalized(dir);
}

void PxVehicleWheelsSimData::setWheelCentreOffset(PxU32 wheel, const PxVec3& offset)
{
    if (wheel < mNbWheels)
        mWheels[wheel].centreOffset = offset;
}

void PxVehicleWheelsSimData::setSuspForceAppPointOffset(PxU32 wheel, const PxVec3& offset)
{
    if (wheel < mNbWheels)
        mWheels[wheel].suspensionForcePoint = offset;
}

void PxVehicleWheelsSimData::setTireForceAppPointOffset(PxU32 wheel, const PxVec3& offset)
{
    if (wheel < mNbWheels)
        mWheels[wheel].tireForcePoint = offset;
}

void PxVehicleWheelsSimData::setSceneQueryFilterData(PxU32 wheel, const PxFilterData& data)
{
    if (wheel < mNbWheels)
        mWheels[wheel].queryFilterData = data;
}

PxFilterData PxVehicleWheelsSimData::getSceneQueryFilterData(PxU32 wheel) const
{
    return wheel < mNbWheels ? mWheels[wheel].queryFilterData : PxFilterData();
}

void PxVehicleWheelsSimData::disableWheel(PxU32 wheel)
{
    if (wheel < mNbWheels)
        mWheels[wheel].disabled = true;
}

bool PxVehicleWheelsSimData::getIsWheelDisabled(PxU32 wheel) const
{
    // An index out of range counts as disabled, so callers treat it as a wheel that casts no ray.
    return wheel >= mNbWheels || mWheels[wheel].disabled;
}

// Copies each wheel into data of the vehicle's own, so the caller still frees its own set and
// later edits to that set don't reach the vehicle. The actor is only pointed to: it must outlive
// the vehicle's use of it and is not freed with it. Zero wheels gives null.
PxVehicleWheels* PxVehicleWheels::create(PxPhysics&, PxRigidDynamic& actor, const PxVehicleWheelsSimData& wheels)
{
    if (wheels.getNbWheels() == 0)
        return nullptr;
    PxVehicleWheels* vehicle = new PxVehicleWheels();
    vehicle->mActor = &actor;
    vehicle->mWheels = PxVehicleWheelsSimData::allocate(wheels.getNbWheels());
    for (PxU32 i = 0; i < wheels.getNbWheels(); ++i)
        vehicle->mWheels->mWheels[i] = wheels.mWheels[i];
    return vehicle;
}

PxVehicleWheels::~PxVehicleWheels()
{
    if (mWheels != nullptr)
        mWheels->free();
}

void PxVehicleWheels::release()
{
    delete this;
}

// Finds a wheel's result by counting the enabled wheels before it, as rays were queued in that
// order. With wheel 1 of four disabled, wheels 0, 2 and 3 read slots 0, 1 and 2. Disabling a wheel
// between the ray casts and this call would shift the later wheels onto the wrong slots.
const PxRaycastQueryResult* PxVehicleWheels::getSuspensionRaycastResult(PxU32 wheel) const
{
    if (mRaycastResults == nullptr || wheel >= mWheels->getNbWheels())
        return nullptr;
    // Disabled wheels cast no ray and take no result.
    PxU32 slot = 0;
    for (PxU32 i = 0; i < wheel; ++i)
        slot += mWheels->getIsWheelDisabled(i) ? 0 : 1;
    return mWheels->getIsWheelDisabled(wheel) ? nullptr : &mRaycastResults[slot];
}

PxVehicleDrivableSurfaceToTireFrictionPairs* PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(PxU32 nbTireTypes,
                                                                                                 PxU32 nbSurfaceTypes)
{
    if (nbTireTypes == 0 || nbSurfaceTypes == 0)
        return nullptr;
    auto* pairs = new PxVehicleDrivableSurfaceToTireFrictionPairs();
    pairs->mTires = nbTireTypes;
    pairs->mSurfaces = nbSurfaceTypes;
    pairs->mFriction = new PxReal[size_t(nbTireTypes) * nbSurfaceTypes];
    // Pairs that are never set keep a friction of 1.
    std::fill(pairs->mFriction, pairs->mFriction + size_t(nbTireTypes) * nbSurfaceTypes, 1.0f);
    return pairs;
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::release()
{
    delete[] mFriction;
    delete this;
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction(PxU32 surfaceType, PxU32 tireType,
                                                                      PxReal friction)
{
    // The table holds one row per surface, with a column per tire. With 3 tire types, surface 2
    // and tire 1 land at 2 * 3 + 1 = 7. The getter must use the same layout.
    if (surfaceType < mSurfaces && tireType < mTires)
        mFriction[surfaceType * mTires + tireType] = friction;
}

PxReal PxVehicleDrivableSurfaceToTireFrictionPairs::getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const
{
    // An unknown pair reads as 0, unlike a known but unset pair, which reads as 1.
    return surfaceType < mSurfaces && tireType < mTires ? mFriction[surfaceType * mTires + tireType] : 0;
}

// --- Suspension rays and the update -------------------------------------------------

namespace
{
// The world-space path of one wheel's ray. The ray cast and the reported results both take it from
// LineOf, so they agree as long as the actor's pose stays the same between them.
struct SuspensionLine
{
    PxVec3 start, dir;
    PxReal length;
};

SuspensionLine LineOf(const PxRigidDynamic& actor, const PxVehicleWheelsSimData::Wheel& w)
{
    // A wheel's centre is given from the body's centre of mass.
    const PxTransform pose = actor.getGlobalPose();
    const PxVec3 dir = Rotate(pose.q, w.travelDirection);
    // The offset is added to the centre of mass while both are in the body's frame, and only the
    // sum is rotated and moved to the world. A centre of mass at (0, 0.5, 0) and an offset of (1,
    // -0.5, 2) put the wheel at (1, 0, 2) in the body.
    const PxVec3 centre = Add(pose.p, Rotate(pose.q, Add(actor.getCMassLocalPose().p, w.centreOffset)));
    // Starts at the wheel centre's highest position, full compression, so that ground above the
    // rest position is still hit.
    const PxVec3 start = Add(centre, Scale(dir, -w.suspension.mMaxCompression));
    // Reaches from the centre at full compression to the wheel's lowest point at full droop.
    // Compression 0.1, droop 0.2 and radius 0.3 give 0.6.
    return {start, dir, w.suspension.mMaxCompression + w.suspension.mMaxDroop + w.wheel.mRadius};
}
} // namespace

// Queues the rays of all vehicles that fit, then runs them in one batch. The slots match the rays
// only if sceneQueryResults is the batch query's own result buffer and its queue is empty on
// entry.
void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 nbVehicles, PxVehicleWheels** vehicles,
                                 PxU32 nbSceneQueryResults, PxRaycastQueryResult* sceneQueryResults)
{
    if (batchQuery == nullptr || vehicles == nullptr)
        return;
    PxU32 used = 0;
    for (PxU32 v = 0; v < nbVehicles; ++v)
    {
        PxVehicleWheels* vehicle = vehicles[v];
        const PxVehicleWheelsSimData& wheels = vehicle->getWheelsSimData();
        PxU32 rays = 0;
        for (PxU32 i = 0; i < wheels.getNbWheels(); ++i)
            rays += wheels.getIsWheelDisabled(i) ? 0 : 1;
        // A vehicle gets all its rays or none. With room for 10 and vehicles needing 4, 8 and 4,
        // the first takes slots 0 to 3, the second is passed over, and the third takes 4 to 7.
        if (used + rays > nbSceneQueryResults || used + rays > batchQuery->getDesc().maxRaycastsPerExecute)
        {
            // Null makes getSuspensionRaycastResult return null for each wheel, so the update
            // doesn't read slots left from an earlier call.
            vehicle->mRaycastResults = nullptr;
            continue;
        }
        // The slots are assigned before they are filled; their contents count only after the
        // execute() at the end.
        vehicle->mRaycastResults = sceneQueryResults + used;
        for (PxU32 i = 0; i < wheels.getNbWheels(); ++i)
            if (!wheels.getIsWheelDisabled(i))
            {
                const SuspensionLine line = LineOf(*vehicle->getRigidDynamicActor(), wheels.wheel(i));
                batchQuery->raycast(line.start, line.dir, line.length, wheels.getSceneQueryFilterData(i));
            }
        used += rays;
    }
    batchQuery->execute();
}

// Turns the stored ray results into per-wheel results, so PxVehicleSuspensionRaycasts must have
// run first and its result buffer must still be alive. A null results array leaves nothing to
// write.
void PxVehicleUpdates(PxReal, const PxVec3&, const PxVehicleDrivableSurfaceToTireFrictionPairs&, PxU32 nbVehicles,
                      PxVehicleWheels** vehicles, PxVehicleWheelQueryResult* results)
{
    for (PxU32 v = 0; v < nbVehicles; ++v)
    {
        const PxVehicleWheels& vehicle = *vehicles[v];
        const PxVehicleWheelsSimData& wheels = vehicle.getWheelsSimData();
        PxVehicleWheelQueryResult* out = results != nullptr ? &results[v] : nullptr;
        // The smaller of the caller's array size and the wheel count, so neither array is overrun.
        const PxU32 count = out != nullptr ? std::min(out->nbWheelQueryResults, wheels.getNbWheels()) : 0;
        for (PxU32 i = 0; i < count && out->wheelQueryResults != nullptr; ++i)
        {
            const PxVehicleWheelsSimData::Wheel& w = wheels.wheel(i);
            PxWheelQueryResult& r = out->wheelQueryResults[i];
            r = PxWheelQueryResult();
            const SuspensionLine line = LineOf(*vehicle.getRigidDynamicActor(), w);
            r.suspLineStart = line.start;
            r.suspLineDir = line.dir;
            r.suspLineLength = line.length;
            // The wheel hangs at full droop unless a hit below says otherwise. A disabled wheel, a
            // miss and a vehicle without slots all keep this value.
            r.suspJounce = -w.suspension.mMaxDroop;
            const PxRaycastQueryResult* ray = vehicle.getSuspensionRaycastResult(i);
            if (ray == nullptr || !ray->hasBlock)
                continue;
            // The wheel's lowest point rests on the hit: compression is how
            // far above its full droop the wheel centre sits.
            const PxReal travel = ray->block.distance - w.wheel.mRadius;
            // Jounce is 0 at the rest position, positive when compressed and negative in droop.
            // With compression 0.1, droop 0.2 and radius 0.3, a hit at 0.45 gives travel 0.15 and
            // jounce -0.05; a hit at 0.2 would give 0.2 and is held to 0.1. The clamp needs
            // -mMaxDroop to be no greater than mMaxCompression.
            r.suspJounce = std::clamp(w.suspension.mMaxCompression - travel, -w.suspension.mMaxDroop,
                                      w.suspension.mMaxCompression);
            r.suspSpringForce = w.suspension.mSpringStrength * r.suspJounce;
            r.isInAir = false;
            r.tireContactActor = ray->block.actor;
            r.tireContactShape = ray->block.shape;
            r.tireSurfaceMaterial = ray->block.shape != nullptr ? ray->block.shape->getMaterial() : nullptr;
            r.tireContactPoint = ray->block.position;
            r.tireContactNormal = ray->block.normal;
        }
    }
}
// --- Sprung masses ---------------------------------------------------------------

void PxVehicleComputeSprungMasses(PxU32 nbSprungMasses, const PxVec3* sprungMassCoordinates,
                                  const PxVec3& centreOfMass, PxReal totalMass, PxU32 gravityDirection,
                                  PxReal* sprungMasses)
{
    const PxU32 n = nbSprungMasses;
    if (n == 0 || sprungMassCoordinates == nullptr || sprungMasses == nullptr)
        return;
    // The two coordinates across the gravity axis, from the centre of mass.
    const int a = gravityDirection == 0 ? 1 : 0, b = gravityDirection == 2 ? 1 : 2;
    const auto coord = [](const PxVec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; };
    std::vector<double> u(n), v(n);
    for (PxU32 i = 0; i < n; ++i)
    {
        u[i] = double(coord(sprungMassCoordinates[i], a)) - coord(centreOfMass, a);
        v[i] = double(coord(sprungMassCoordinates[i], b)) - coord(centreOfMass, b);
    }
    // m = A^T (A A^T)^-1 (M, 0, 0), A's rows 1, u, v: the least-norm balance.
    double g[3][3] = {};
    for (PxU32 i = 0; i < n; ++i)
    {
        const double r[3] = {1.0, u[i], v[i]};
        for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q)
                g[p][q] += r[p] * r[q];
    }
    // The determinant vanishes when the points lie on one line across gravity, which is always so
    // for one or two wheels; the matrix then has no inverse.
    const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                       g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                       g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    const double M = totalMass;
    double scale = 0.0;
    for (PxU32 i = 0; i < n; ++i)
        scale = std::max({scale, std::fabs(u[i]), std::fabs(v[i])});
    // Each term of the determinant holds two factors of u and two of v, so the tolerance grows
    // with the fourth power of the largest coordinate.
    const double eps = 1e-9 * std::max(1.0, std::pow(scale, 4.0)) * double(n) * double(n);
    if (std::fabs(det) > eps)
    {
        // First column of the inverse: the cofactors of row 0, over det.
        const double l0 = (g[1][1] * g[2][2] - g[1][2] * g[2][1]) / det * M;
        const double l1 = -(g[1][0] * g[2][2] - g[1][2] * g[2][0]) / det * M;
        const double l2 = (g[1][0] * g[2][1] - g[1][1] * g[2][0]) / det * M;
        // Four wheels at u = ±1, v = ±2 with mass 1000 give g = diag(4, 4, 16) and det 256, so l0
        // is 250, l1 and l2 are 0, and each wheel carries 250.
        for (PxU32 i = 0; i < n; ++i)
            sprungMasses[i] = PxReal(l0 + l1 * u[i] + l2 * v[i]);
        return;
    }
    // Collinear: balance along the line, through its longest direction.
    double du = 0, dv = 0;
    // Measured from point 0, the farthest point gives the line's direction with the least rounding
    // trouble. If all points coincide, du and dv stay 0.
    for (PxU32 i = 1; i < n; ++i)
        if ((u[i] - u[0]) * (u[i] - u[0]) + (v[i] - v[0]) * (v[i] - v[0]) > du * du + dv * dv)
            du = u[i] - u[0], dv = v[i] - v[0];
    const double len = std::sqrt(du * du + dv * dv);
    double s1 = 0, s2 = 0;
    std::vector<double> t(n, 0.0);
    if (len > 1e-6 * std::max(1.0, scale))
        for (PxU32 i = 0; i < n; ++i)
        {
            // The position along the line relative to the centre of mass. An offset of the line to
            // one side is ignored, as no share of mass along it could balance that.
            t[i] = (u[i] * du + v[i] * dv) / len;
            s1 += t[i];
            s2 += t[i] * t[i];
        }
    const double d2 = double(n) * s2 - s1 * s1;
    // Wheels at t = -1 and 3 with mass 1000 give s1 = 2, s2 = 10 and d2 = 16, hence 750 and 250,
    // and -750 + 750 = 0. One wheel, or wheels at a single point, makes d2 zero, and the mass is
    // split evenly.
    for (PxU32 i = 0; i < n; ++i)
        sprungMasses[i] = d2 > 1e-12 ? PxReal(M * (s2 - s1 * t[i]) / d2) : PxReal(M / double(n));
}

} // namespace physx
