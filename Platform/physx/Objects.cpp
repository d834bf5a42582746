// Foundation, physics, materials, actors and shapes of the stand-in.
#include "Platform/physx/internal/BulletScene.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace physx
{
namespace
{
// Slots of pooled Bullet objects of one type: blocks are kept for the
// process, freed slots are handed out again.
template <class T> class SlotPool
{
public:
    // Hands out raw memory only: the caller constructs the object in place, and destroys it before
    // passing the slot to Give.
    void* Take()
    {
#ifdef VELTO_ASAN
        // Each object its own allocation, so that a use after release is caught.
        return btAlignedAlloc(sizeof(T), 16);
#endif
        // One lock spans the refill and the pop, so two threads can neither both grow an empty
        // pool nor get the same slot.
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Free.empty())
        {
            char* block = static_cast<char*>(btAlignedAlloc(kSlot * kPerBlock, 64));
            m_Blocks.push_back(block);
            // Pushed from the last slot to the first, because slots are taken from the back: a
            // fresh block is then handed out upwards from its start, at offsets 0, kSlot, 2 *
            // kSlot and so on, and objects made in a row lie in a row.
            for (size_t i = kPerBlock; i-- > 0;)
                m_Free.push_back(block + i * kSlot);
        }
        void* slot = m_Free.back();
        m_Free.pop_back();
        return slot;
    }

    // The slot must come from Take of this same pool, with its object already destroyed. The slot
    // given last is the first one reused.
    void Give(void* slot)
    {
#ifdef VELTO_ASAN
        btAlignedFree(slot);
        return;
#endif
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Free.push_back(slot);
    }

private:
    // The size rounded up to a multiple of 64: a 200-byte type gives 263 with the low six bits
    // cleared, which is 256. As blocks are aligned to 64 bytes too, each slot starts on such a
    // boundary and no two objects share a 64-byte line.
    static constexpr size_t kSlot = (sizeof(T) + 63) & ~size_t(63);
    static constexpr size_t kPerBlock = 64;
    std::mutex m_Mutex;
    std::vector<char*> m_Blocks;
    std::vector<void*> m_Free;
};

// One pool for each type, made on the first call; the language guards the initialisation of the
// local static against threads that race for it.
template <class T> SlotPool<T>& PoolOf()
{
    static SlotPool<T>* pool = new SlotPool<T>(); // objects may outlive static destruction
    return *pool;
}

// At most one foundation and one physics exist at a time: the create functions return null while
// the pointer is set, and release clears it.
PxFoundation* gFoundation = nullptr;
PxPhysics* gPhysics = nullptr;
} // namespace

// Applies other first and this transform second. With no rotation, this at (1, 0, 0) and other at
// (0, 2, 0) give (1, 2, 0).
PxTransform PxTransform::transform(const PxTransform& other) const
{
    return ToPx(ToBt(*this) * ToBt(other));
}

PxVec3 PxTransform::transformPoint(const PxVec3& v) const
{
    return ToPx(ToBt(*this) * ToBt(v));
}

// --- Tasks --------------------------------------------------------------------

void PxTaskManager::submit(PxBaseTask& task)
{
    // Without a dispatcher the task runs on the calling thread, before submit returns. Its release
    // comes after run, since for a PxLightCpuTask that is what lets the continuation go; a whole
    // chain can so finish inside the outermost submit.
    if (mDispatcher != nullptr)
        mDispatcher->submitTask(task);
    else
    {
        task.run();
        task.release();
    }
}

// The owner prepares a task on its thread while the thread that ran the task
// before may still be in release: the links are atomic.
void PxLightCpuTask::setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
{
    __atomic_store_n(&mTm, &tm, __ATOMIC_SEQ_CST);
    __atomic_store_n(&mCont, continuation, __ATOMIC_SEQ_CST);
    // The 1 is the caller's own hold: the task is not submitted until removeReference takes it
    // away. The continuation gets a further reference for this task, so one that was set up itself
    // and follows two tasks stands at 3, and goes out at the third removal.
    __atomic_store_n(&mRefCount, 1, __ATOMIC_SEQ_CST);
    if (PxLightCpuTask* light = dynamic_cast<PxLightCpuTask*>(continuation))
        light->addReference();
}

void PxLightCpuTask::addReference()
{
    __atomic_add_fetch(&mRefCount, 1, __ATOMIC_SEQ_CST);
}

// Submits the task when the last reference goes. The atomic subtraction returns 0 to one thread
// only, so two predecessors that finish together cannot submit it twice.
void PxLightCpuTask::removeReference()
{
    // Read before the subtraction: once this thread has given up its reference, another may take
    // the count to 0 and have the task run, so members must not be read after that point.
    PxTaskManager* tm = __atomic_load_n(&mTm, __ATOMIC_SEQ_CST);
    if (__atomic_sub_fetch(&mRefCount, 1, __ATOMIC_SEQ_CST) == 0 && tm != nullptr)
        tm->submit(*this);
}

PxI32 PxLightCpuTask::getReference() const
{
    return __atomic_load_n(&mRefCount, __ATOMIC_SEQ_CST);
}

void PxLightCpuTask::release()
{
    // The link is taken and cleared in one step, so a second release finds null and does not take
    // another reference from the continuation. The cast gives null for a null continuation and for
    // a task of another kind, which has no count to lower.
    PxBaseTask* continuation = __atomic_exchange_n(&mCont, nullptr, __ATOMIC_SEQ_CST);
    if (PxLightCpuTask* light = dynamic_cast<PxLightCpuTask*>(continuation))
        light->removeReference();
}

// --- Foundation and physics ---------------------------------------------------

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
{
    // A wrong version or a second foundation gives null without a report, as there is no
    // foundation to report through. The allocator and the error callback are kept by address and
    // must outlive the foundation.
    if (version != PX_PHYSICS_VERSION || gFoundation != nullptr)
        return nullptr;
    gFoundation = new PxFoundation();
    gFoundation->mAllocator = &allocator;
    gFoundation->mError = &errorCallback;
    return gFoundation;
}

PxFoundation* PxGetFoundation()
{
    return gFoundation;
}

void PxFoundation::release()
{
    if (gFoundation == this)
        gFoundation = nullptr;
    delete this;
}

void PxFoundation::report(PxErrorCode::Enum code, const char* file, int line, const char* format, ...) const
{
    // A code whose bit is not in the mask is dropped before any formatting is done.
    if ((mErrorMask & static_cast<int>(code)) == 0 || mError == nullptr)
        return;
    // Longer messages are cut to 511 characters; vsnprintf still ends them with a zero.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    mError->reportError(code, text, file, line);
}

// Owns the materials: they are deleted through releaseMaterial, or all together when the physics
// is released.
struct PxPhysics::MaterialList
{
    std::vector<PxMaterial*> materials; // in creation order; the first is the default
};

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool, void*)
{
    if (version != PX_PHYSICS_VERSION || gPhysics != nullptr || &foundation != gFoundation)
        return nullptr;
    // Written as !(x > 0) so that a NaN is refused along with zero and negative values; x <= 0
    // would let it pass.
    if (!(scale.length > 0) || !(scale.speed > 0) || !(scale.mass > 0))
    {
        foundation.report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, "invalid tolerances scale");
        return nullptr;
    }
    gPhysics = new PxPhysics();
    gPhysics->mFoundation = &foundation;
    gPhysics->mScale = scale;
    gPhysics->mMaterials = new PxPhysics::MaterialList();
    return gPhysics;
}

void PxPhysics::release()
{
    // Deleted directly and not through PxMaterial::release, which would erase entries from the
    // list while this loop walks it. Shapes hold plain pointers to their materials, so none may
    // use one after this.
    for (PxMaterial* m : mMaterials->materials)
        delete m;
    delete mMaterials;
    if (gPhysics == this)
        gPhysics = nullptr;
    delete this;
}

// These registrations have nothing to set up: the calls are accepted and do nothing.
void PxRegisterArticulations(PxPhysics&) {}
void PxRegisterHeightFields(PxPhysics&) {}
void PxRegisterCloth(PxPhysics&) {}
void PxRegisterParticles(PxPhysics&) {}

bool PxInitExtensions(PxPhysics& physics)
{
    return &physics == gPhysics;
}
void PxCloseExtensions() {}

bool PxInitVehicleSDK(PxPhysics& physics, void*)
{
    return &physics == gPhysics;
}
void PxCloseVehicleSDK() {}

// A pair with a trigger in it only reports touches found and lost and is never solved; any other
// pair is solved as a contact. The filter data of the two shapes plays no part, and no filter flag
// is returned.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData,
                                              PxFilterObjectAttributes attributes1, PxFilterData,
                                              PxPairFlags& pairFlags, const void*, PxU32)
{
    if (((attributes0 | attributes1) & PxFilterObjectFlagTrigger) != 0)
        pairFlags = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    else
        pairFlags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return 0;
}

PxMaterial* PxPhysics::createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
{
    PxMaterial* m = new PxMaterial();
    m->mPhysics = this;
    m->mStaticFriction = staticFriction;
    m->mDynamicFriction = dynamicFriction;
    m->mRestitution = restitution;
    mMaterials->materials.push_back(m);
    return m;
}

PxU32 PxPhysics::getNbMaterials() const
{
    return static_cast<PxU32>(mMaterials->materials.size());
}

// Copies a page of the list and returns how many were written: with 5 materials, a start of 3 and
// room for 4 it writes 2. A start past the end writes none.
PxU32 PxPhysics::getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 n = 0;
    for (PxU32 i = startIndex; i < mMaterials->materials.size() && n < bufferSize; ++i)
        buffer[n++] = mMaterials->materials[i];
    return n;
}

// The remaining materials keep their order, so the default changes only when the first one is
// released. Shapes are not told, so none may still point to this material.
void PxPhysics::releaseMaterial(PxMaterial* material)
{
    auto& list = mMaterials->materials;
    list.erase(std::remove(list.begin(), list.end(), material), list.end());
    delete material;
}

void PxMaterial::release()
{
    mPhysics->releaseMaterial(this);
}

void PxMaterial::setFlag(PxMaterialFlag::Enum flag, bool value)
{
    // The bit operators widen to int, hence the casts back to the 16 bits of the field.
    mFlags = value ? static_cast<PxU16>(mFlags | flag) : static_cast<PxU16>(mFlags & ~flag);
    // The epoch moves after the value is stored, in this setter and in those below.
    BumpMaterialEpoch();
}

void PxMaterial::setDynamicFriction(PxReal v)
{
    mDynamicFriction = v;
    BumpMaterialEpoch();
}

void PxMaterial::setRestitution(PxReal v)
{
    mRestitution = v;
    BumpMaterialEpoch();
}

void PxMaterial::setFrictionCombineMode(PxCombineMode::Enum m)
{
    mFrictionCombine = m;
    BumpMaterialEpoch();
}

void PxMaterial::setRestitutionCombineMode(PxCombineMode::Enum m)
{
    mRestitutionCombine = m;
    BumpMaterialEpoch();
}

// Only the pose is set here and no rigid body is made, which is why code shared by both actor
// kinds tests body before using it.
PxRigidStatic* PxPhysics::createRigidStatic(const PxTransform& pose)
{
    PxRigidStatic* actor = new PxRigidStatic();
    actor->mImpl->pose = pose;
    return actor;
}

// Mirrors NewPooledBody: the object was constructed in a pool slot, so it is destroyed by hand and
// the slot given back. A plain delete would hand the memory to the wrong allocator.
void PooledBodyDelete::operator()(btRigidBody* body) const
{
    body->~btRigidBody();
    PoolOf<btRigidBody>().Give(body);
}

std::unique_ptr<btRigidBody, PooledBodyDelete> NewPooledBody(const btRigidBody::btRigidBodyConstructionInfo& info)
{
    return std::unique_ptr<btRigidBody, PooledBodyDelete>(new (PoolOf<btRigidBody>().Take()) btRigidBody(info));
}

void PooledObjectDelete::operator()(btCollisionObject* object) const
{
    object->~btCollisionObject();
    PoolOf<btCollisionObject>().Give(object);
}

PooledObject NewPooledObject()
{
    return PooledObject(new (PoolOf<btCollisionObject>().Take()) btCollisionObject());
}

// The body is made at once, before the actor has a shape or a scene, so the setters of
// PxRigidDynamic can write to it without a test. Whether it takes part in a simulation is told by
// bodyInWorld.
PxRigidDynamic* PxPhysics::createRigidDynamic(const PxTransform& pose)
{
    PxRigidDynamic* actor = new PxRigidDynamic();
    PxRigidActor::Impl& a = *actor->impl();
    a.pose = pose;
    a.compound = std::make_unique<btCompoundShape>();
    a.empty = std::make_unique<btEmptyShape>();
    a.bodyProxy.actor = actor;
    // Starts with an empty shape, a mass of 1 and a unit inertia, as no shape is attached yet.
    // There is no motion state, so the pose is read from the body's world transform, as
    // getGlobalPose does.
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, a.empty.get(), btVector3(1, 1, 1));
    info.m_startWorldTransform = ToBt(pose);
    info.m_angularDamping = a.angularDamping;
    a.body = NewPooledBody(info);
    // Points into the actor's Impl, which has to stay at the same address for as long as the body
    // exists.
    a.body->setUserPointer(&a.bodyProxy);
    // Bullet calls its contact-added callback only for pairs in which at least one object carries
    // this flag.
    a.body->setCollisionFlags(a.body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    return actor;
}

// Empty because createHeightField below never makes one.
void PxHeightField::release() {}

PxControllerManager* PxCreateControllerManager(PxScene& scene)
{
    return new PxControllerManager(scene);
}

PxHeightField* PxPhysics::createHeightField(PxInputStream&)
{
    mFoundation->report(PxErrorCode::eINVALID_OPERATION, __FILE__, __LINE__, "height fields are not supported");
    return nullptr;
}

// --- Meshes ---------------------------------------------------------------------

PxTriangleMesh::~PxTriangleMesh()
{
    delete mImpl;
}
// Gives up one reference and does not delete outright: each shape that uses the mesh holds its own
// through MeshAccess::Retain, and the last one dropped deletes it.
void PxTriangleMesh::release()
{
    MeshAccess::Drop(this);
}
PxU32 PxTriangleMesh::getNbVertices() const
{
    return static_cast<PxU32>(mImpl->vertices.size());
}
PxU32 PxTriangleMesh::getNbTriangles() const
{
    // Three indices make a triangle, so 36 indices are 12 triangles.
    return static_cast<PxU32>(mImpl->indices.size() / 3);
}
const PxVec3* PxTriangleMesh::getVertices() const
{
    return mImpl->vertices.data();
}
const PxU32* PxTriangleMesh::getTriangles() const
{
    return mImpl->indices.data();
}
const PxU32* PxTriangleMesh::getTrianglesRemap() const
{
    return mImpl->remap.data();
}
PxU32 PxTriangleMesh::getReferenceCount() const
{
    return static_cast<PxU32>(mImpl->references);
}

PxConvexMesh::~PxConvexMesh()
{
    delete mImpl;
}
void PxConvexMesh::release()
{
    MeshAccess::Drop(this);
}
PxU32 PxConvexMesh::getNbVertices() const
{
    return static_cast<PxU32>(mImpl->vertices.size());
}
const PxVec3* PxConvexMesh::getVertices() const
{
    return mImpl->vertices.data();
}
PxU32 PxConvexMesh::getReferenceCount() const
{
    return static_cast<PxU32>(mImpl->references);
}

// Null is accepted, for geometries without a mesh. The caller must not touch the mesh afterwards,
// as this may have been the last reference.
void MeshAccess::Drop(PxTriangleMesh* mesh)
{
    if (mesh != nullptr && --mesh->mImpl->references == 0)
        delete mesh;
}

void MeshAccess::Drop(PxConvexMesh* mesh)
{
    if (mesh != nullptr && --mesh->mImpl->references == 0)
        delete mesh;
}

// Each call must be matched by one Release with a geometry that names the same mesh. Geometries
// without a mesh pass through both without effect.
void MeshAccess::Retain(const PxGeometry& geometry)
{
    if (geometry.getType() == PxGeometryType::eTRIANGLEMESH)
    {
        if (PxTriangleMesh* m = static_cast<const PxTriangleMeshGeometry&>(geometry).triangleMesh)
            ++m->mImpl->references;
    }
    else if (geometry.getType() == PxGeometryType::eCONVEXMESH)
    {
        if (PxConvexMesh* m = static_cast<const PxConvexMeshGeometry&>(geometry).convexMesh)
            ++m->mImpl->references;
    }
}

void MeshAccess::Release(const PxGeometry& geometry)
{
    if (geometry.getType() == PxGeometryType::eTRIANGLEMESH)
        Drop(static_cast<const PxTriangleMeshGeometry&>(geometry).triangleMesh);
    else if (geometry.getType() == PxGeometryType::eCONVEXMESH)
        Drop(static_cast<const PxConvexMeshGeometry&>(geometry).convexMesh);
}

// Copies the geometry by its real type into the holder's own storage, over whatever was there. A
// mesh is copied as a pointer and its count is left alone: createShape and setGeometry do the
// counting around this call.
void PxGeometryHolder::storeAny(const PxGeometry& geometry)
{
    mType = geometry.getType();
    switch (mType)
    {
    case PxGeometryType::eSPHERE: new (mStorage) PxSphereGeometry(static_cast<const PxSphereGeometry&>(geometry)); break;
    case PxGeometryType::eBOX: new (mStorage) PxBoxGeometry(static_cast<const PxBoxGeometry&>(geometry)); break;
    case PxGeometryType::eCAPSULE:
        new (mStorage) PxCapsuleGeometry(static_cast<const PxCapsuleGeometry&>(geometry));
        break;
    case PxGeometryType::eCONVEXMESH:
        new (mStorage) PxConvexMeshGeometry(static_cast<const PxConvexMeshGeometry&>(geometry));
        break;
    case PxGeometryType::eTRIANGLEMESH:
        new (mStorage) PxTriangleMeshGeometry(static_cast<const PxTriangleMeshGeometry&>(geometry));
        break;
    // A type the holder has no room for is marked invalid, so that the bytes left in the storage
    // are not read as a geometry.
    default: mType = PxGeometryType::eINVALID; break;
    }
    static_assert(sizeof(PxTriangleMeshGeometry) <= 64 && sizeof(PxConvexMeshGeometry) <= 64, "holder room");
}

namespace
{
// The comparison alone would refuse NaN but let infinity through, so both tests are needed.
bool Positive(PxReal v)
{
    return std::isfinite(v) && v > 0;
}

// Only finiteness is asked for: a mirroring scale such as (-1, 1, 1) passes.
bool FiniteScale(const PxMeshScale& s)
{
    return std::isfinite(s.scale.x) && std::isfinite(s.scale.y) && std::isfinite(s.scale.z);
}
} // namespace

namespace
{
// A shape's sphere comes from blocks of its own, as the bodies do: a sphere
// pair test reads both spheres, which then lie together instead of among
// the objects made between them.
struct PooledSphereShape final : btSphereShape
{
    using btSphereShape::btSphereShape;
    // The size can be ignored because the class is final: nothing larger can be derived from it.
    static void* operator new(size_t) { return PoolOf<PooledSphereShape>().Take(); }
    // Found even when the shape is deleted through a btCollisionShape pointer, because the virtual
    // destructor picks the operator delete of the real type. That lets a plain unique_ptr return
    // the slot to the pool.
    static void operator delete(void* slot) { PoolOf<PooledSphereShape>().Give(slot); }
};
} // namespace

// For shapes that a PxShape keeps: spheres come from the pool, all others from MakeBulletShape.
// Both functions return null for a geometry that is not valid, and the caller reports it.
std::unique_ptr<btCollisionShape> MakeKeptBulletShape(const PxGeometry& geometry)
{
    if (geometry.getType() == PxGeometryType::eSPHERE)
    {
        const PxReal r = static_cast<const PxSphereGeometry&>(geometry).radius;
        return Positive(r) ? std::unique_ptr<btCollisionShape>(new PooledSphereShape(r)) : nullptr;
    }
    return MakeBulletShape(geometry);
}

// Triangle mesh shapes made here borrow the mesh's arrays and tree instead of copying them, so the
// mesh must outlive the result. A PxShape ensures this by holding a reference.
std::unique_ptr<btCollisionShape> MakeBulletShape(const PxGeometry& geometry)
{
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE:
    {
        const PxReal r = static_cast<const PxSphereGeometry&>(geometry).radius;
        return Positive(r) ? std::make_unique<btSphereShape>(r) : nullptr;
    }
    case PxGeometryType::eBOX:
    {
        const PxVec3 h = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
        if (!Positive(h.x) || !Positive(h.y) || !Positive(h.z))
            return nullptr;
        // Bullet takes half extents as well and keeps the box's margin inside them, so the size is
        // the one asked for.
        auto box = std::make_unique<btBoxShape>(ToBt(h));
        return box;
    }
    case PxGeometryType::eCAPSULE:
    {
        const auto& c = static_cast<const PxCapsuleGeometry&>(geometry);
        // A half height of 0 is allowed and leaves just the two round ends; the negated comparison
        // refuses NaN along with negative values.
        if (!Positive(c.radius) || !(c.halfHeight >= 0) || !std::isfinite(c.halfHeight))
            return nullptr;
        // Both libraries lay this capsule along x. Bullet's height runs between the centres of the
        // caps, so a radius of 0.25 and a half height of 0.5 give a height of 1 and a full length
        // of 1.5.
        return std::make_unique<btCapsuleShapeX>(c.radius, 2 * c.halfHeight);
    }
    case PxGeometryType::eCONVEXMESH:
    {
        const auto& c = static_cast<const PxConvexMeshGeometry&>(geometry);
        if (c.convexMesh == nullptr || !FiniteScale(c.scale))
            return nullptr;
        const auto& points = c.convexMesh->impl()->vertices;
        // The stride must be given, since Bullet otherwise steps by its own wider vector type. The
        // hull copies the points, of which there must be at least one for points[0] to exist.
        auto hull = std::make_unique<btConvexHullShape>(&points[0].x, static_cast<int>(points.size()),
                                                        static_cast<int>(sizeof(PxVec3)));
        hull->setLocalScaling(ToBt(c.scale.scale));
        // Bullet adds the margin outside a hull's points; at 0 the surface lies on the points
        // themselves.
        hull->setMargin(0);
        // Its bounds were taken with the default margin: again without it.
        hull->recalcLocalAabb();
        return hull;
    }
    case PxGeometryType::eTRIANGLEMESH:
    {
        const auto& t = static_cast<const PxTriangleMeshGeometry&>(geometry);
        if (t.triangleMesh == nullptr || !FiniteScale(t.scale))
            return nullptr;
        PxTriangleMesh::Impl& mesh = *t.triangleMesh->impl();
        const PxVec3& k = t.scale.scale;
        if (k.x == 1 && k.y == 1 && k.z == 1)
        {
            // Unscaled: the mesh's own tree, without the scaling wrapper's
            // per-query work.
            auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.array.get(), true, false);
            // The constructor was told by its last argument not to build a tree; this lends it the
            // mesh's. The shape does not own the tree and will not free it.
            shape->setOptimizedBvh(mesh.bvh->getOptimizedBvh());
            return shape;
        }
        // The wrapper applies the scale over the mesh's shape, so one tree serves every scale.
        return std::make_unique<btScaledBvhTriangleMeshShape>(mesh.bvh.get(), ToBt(k));
    }
    default: return nullptr;
    }
}

// Bit 0 is set for a shape on a dynamic actor and stays clear on a static one or without an actor.
// The trigger flag added below is the one PxDefaultSimulationFilterShader tests.
PxFilterObjectAttributes AttributesOf(const PxShape& shape)
{
    PxFilterObjectAttributes a = shape.getActor() != nullptr && shape.getActor()->getType() == PxActorType::eRIGID_DYNAMIC
                                     ? 1u
                                     : 0u;
    if ((shape.getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0)
        a |= PxFilterObjectFlagTrigger;
    return a;
}

// --- Actors ------------------------------------------------------------------------

PxRigidActor::PxRigidActor(PxActorType::Enum type) : PxActor(type), mImpl(new Impl()) {}

PxRigidActor::~PxRigidActor()
{
    delete mImpl;
}

void PxActor::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    mActorFlags = value ? (mActorFlags | flag) : (mActorFlags & ~static_cast<PxU32>(flag));
    // Of the actor flags only gravity on a dynamic actor leads to a rebuild; the others are just
    // stored.
    if (flag == PxActorFlag::eDISABLE_GRAVITY && mType == PxActorType::eRIGID_DYNAMIC)
        RebuildActor(static_cast<PxRigidActor&>(*this));
}

void PxRigidActor::release()
{
    if (mScene != nullptr)
        mScene->removeActor(*this, true);
    // Walks a copy of the list, because each shape's release erases that shape from the original.
    for (PxShape* shape : std::vector<PxShape*>(mImpl->shapes))
        shape->release();
    delete this;
}

// While the body is in the world the simulation moves it, so its transform is the current one.
// That transform sits at the centre of mass, and ActorPose leads back from there to the actor's
// origin. Otherwise the stored pose holds.
PxTransform PxRigidActor::getGlobalPose() const
{
    if (mImpl->body && mImpl->bodyInWorld)
        return ToPx(mImpl->ActorPose(mImpl->body->getWorldTransform()));
    return mImpl->pose;
}

void PxRigidActor::setGlobalPose(const PxTransform& pose, bool autowake)
{
    mImpl->pose = pose;
    const btTransform t = ToBt(pose);
    if (mImpl->body)
    {
        const btTransform body = mImpl->BodyPose(t);
        mImpl->body->setWorldTransform(body);
        // Bullet derives a kinematic body's velocity from the difference between its interpolation
        // and world transforms. Moving both together keeps a jump from being read as a very fast
        // motion.
        mImpl->body->setInterpolationWorldTransform(body);
        if (autowake && mImpl->bodyInWorld && (mImpl->bodyFlags & PxRigidBodyFlag::eKINEMATIC) == 0)
            mImpl->body->activate(true);
    }
    for (PxShape* shape : mImpl->shapes)
    {
        PxShape::Impl& s = *shape->impl();
        // Shape objects are placed from the actor's pose and not from the body's, which is shifted
        // to the centre of mass.
        const btTransform world = t * ToBt(s.localPose);
        if (s.simObject)
            s.simObject->setWorldTransform(world);
        if (s.queryObject)
            s.queryObject->setWorldTransform(world);
    }
    // Once all transforms are written, the bounds in both worlds are refreshed, so that queries
    // find the objects at the new place without waiting for a step.
    if (mScene != nullptr)
    {
        PxScene::Impl& scene = *mScene->impl();
        for (PxShape* shape : mImpl->shapes)
        {
            if (shape->impl()->queryObject)
                scene.queryWorld->updateSingleAabb(shape->impl()->queryObject.get());
            if (shape->impl()->simObject)
                scene.world->updateSingleAabb(shape->impl()->simObject.get());
        }
        if (mImpl->bodyInWorld)
            scene.world->updateSingleAabb(mImpl->body.get());
    }
}

PxShape* PxRigidActor::createShape(const PxGeometry& geometry, PxMaterial& material, PxShapeFlags flags)
{
    // Built first, as this is also the check of the geometry: on failure the actor is unchanged
    // and no mesh reference is held.
    std::unique_ptr<btCollisionShape> bullet = MakeKeptBulletShape(geometry);
    if (!bullet)
    {
        if (gFoundation != nullptr)
            gFoundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                                "createShape: the geometry is not valid");
        return nullptr;
    }
    PxShape* shape = new PxShape();
    shape->mImpl = new PxShape::Impl();
    shape->mActor = this;
    PxShape::Impl& s = *shape->mImpl;
    s.geometry.storeAny(geometry);
    // Balanced by the Release in the shape's destructor, or in setGeometry when the geometry is
    // replaced.
    MeshAccess::Retain(geometry);
    s.bullet = std::move(bullet);
    s.flags = flags;
    s.material = &material;
    s.proxy.shape = shape;
    s.proxy.actor = this;
    mImpl->shapes.push_back(shape);
    // Comes after the shape is in the list, so that the rebuild sees it.
    RebuildActor(*this);
    return shape;
}

PxU32 PxRigidActor::getNbShapes() const
{
    return static_cast<PxU32>(mImpl->shapes.size());
}

PxU32 PxRigidActor::getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 n = 0;
    for (PxU32 i = startIndex; i < mImpl->shapes.size() && n < bufferSize; ++i)
        buffer[n++] = mImpl->shapes[i];
    return n;
}

// --- Dynamic actors --------------------------------------------------------------

PxVec3 PxRigidDynamic::getLinearVelocity() const
{
    // In the world the body's own velocity is current, as the simulation changes it; outside, the
    // last value set is returned.
    return mImpl->bodyInWorld ? ToPx(mImpl->body->getLinearVelocity()) : mImpl->linearVelocity;
}

PxVec3 PxRigidDynamic::getAngularVelocity() const
{
    return mImpl->bodyInWorld ? ToPx(mImpl->body->getAngularVelocity()) : mImpl->angularVelocity;
}

void PxRigidDynamic::setLinearVelocity(const PxVec3& v, bool autowake)
{
    // Written to both places, so the value can be read back whether or not the body is in the
    // world.
    mImpl->linearVelocity = v;
    mImpl->body->setLinearVelocity(ToBt(v));
    if (autowake && mImpl->bodyInWorld)
        mImpl->body->activate(true);
}

void PxRigidDynamic::setAngularVelocity(const PxVec3& v, bool autowake)
{
    mImpl->angularVelocity = v;
    mImpl->body->setAngularVelocity(ToBt(v));
    if (autowake && mImpl->bodyInWorld)
        mImpl->body->activate(true);
}

bool PxRigidDynamic::isSleeping() const
{
    // An actor without a scene counts as asleep. In a scene, but with its body not in the world,
    // the stored flag decides.
    if (!mImpl->bodyInWorld)
        return mImpl->sleeping || mScene == nullptr;
    return !mImpl->body->isActive();
}

void PxRigidDynamic::wakeUp()
{
    mImpl->sleeping = false;
    // The argument forces the change on kinematic bodies too, which Bullet's activate otherwise
    // leaves alone.
    mImpl->body->activate(true);
}

void PxRigidDynamic::putToSleep()
{
    mImpl->sleeping = true;
    mImpl->body->setLinearVelocity(btVector3(0, 0, 0));
    mImpl->body->setAngularVelocity(btVector3(0, 0, 0));
    mImpl->body->setActivationState(ISLAND_SLEEPING);
}

void PxRigidDynamic::setMass(PxReal mass)
{
    mImpl->mass = mass;
    RebuildActor(*this);
}

PxReal PxRigidDynamic::getMass() const
{
    return mImpl->mass;
}

// The three values are moments about the axes of the mass pose, not those of the actor, so they
// belong together with getCMassLocalPose.
void PxRigidDynamic::setMassSpaceInertiaTensor(const PxVec3& inertia)
{
    mImpl->inertia = inertia;
    RebuildActor(*this);
}

PxVec3 PxRigidDynamic::getMassSpaceInertiaTensor() const
{
    return mImpl->inertia;
}

void PxRigidDynamic::setCMassLocalPose(const PxTransform& pose)
{
    // The actor stays where it is; its body moves to the new centre.
    PxScene* scene = getScene();
    // The objects are out of the world while the mass pose changes, because a body placed by the
    // old centre but read by the new one would make the actor seem to jump.
    if (scene != nullptr)
        scene->impl()->RemoveActorObjects(*this);
    mImpl->SetMassPose(pose);
    if (scene != nullptr)
        scene->impl()->AddActorObjects(*this);
}

PxTransform PxRigidDynamic::getCMassLocalPose() const
{
    return mImpl->massPose;
}

void PxRigidDynamic::setLinearDamping(PxReal d)
{
    mImpl->linearDamping = d;
    // Bullet sets both dampings in one call, so the other one is passed again from the stored
    // copy.
    mImpl->body->setDamping(d, mImpl->angularDamping);
}

void PxRigidDynamic::setAngularDamping(PxReal d)
{
    mImpl->angularDamping = d;
    mImpl->body->setDamping(mImpl->linearDamping, d);
}

void PxRigidDynamic::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value)
{
    mImpl->bodyFlags = value ? (mImpl->bodyFlags | flag) : (mImpl->bodyFlags & ~static_cast<PxU32>(flag));
    // Leaving kinematic mode discards a waiting target, so getKinematicTarget no longer reports
    // it.
    if (flag == PxRigidBodyFlag::eKINEMATIC && !value)
        mImpl->hasTarget = false;
    RebuildActor(*this);
}

PxU32 PxRigidDynamic::getRigidBodyFlags() const
{
    return mImpl->bodyFlags;
}

void PxRigidDynamic::setKinematicTarget(const PxTransform& target)
{
    // Ignored for a body that is not kinematic. The target is only stored here and the actor does
    // not move in this call; a later call replaces it.
    if ((mImpl->bodyFlags & PxRigidBodyFlag::eKINEMATIC) == 0)
        return;
    mImpl->hasTarget = true;
    mImpl->target = target;
}

bool PxRigidDynamic::getKinematicTarget(PxTransform& target) const
{
    if (!mImpl->hasTarget)
        return false;
    target = mImpl->target;
    return true;
}

void PxRigidDynamic::setSolverIterationCounts(PxU32 position, PxU32 velocity)
{
    mImpl->positionIterations = position;
    mImpl->velocityIterations = velocity;
}

void PxRigidDynamic::getSolverIterationCounts(PxU32& position, PxU32& velocity) const
{
    position = mImpl->positionIterations;
    velocity = mImpl->velocityIterations;
}

PxReal PxRigidDynamic::getSleepThreshold() const
{
    return mImpl->sleepThreshold;
}

void PxRigidDynamic::setSleepThreshold(PxReal threshold)
{
    mImpl->sleepThreshold = threshold;
    // An energy per unit mass; Bullet compares speeds.
    const btScalar speed = std::sqrt(2.0f * std::max(threshold, 0.0f));
    // From e = v * v / 2 follows v = sqrt(2 * e): a threshold of 0.5 gives a speed of 1, and 0.005
    // gives 0.1. The same number serves as the angular limit, and a negative threshold counts as
    // 0.
    mImpl->body->setSleepingThresholds(speed, speed);
}

namespace
{
// A shape's volume, for its share of a body's mass: exact for spheres,
// boxes and capsules; other shapes by their bounds, as Bullet takes their
// inertia.
btScalar VolumeOf(const PxShape::Impl& s)
{
    switch (s.geometry.getType())
    {
    case PxGeometryType::eSPHERE:
    {
        const btScalar r = s.geometry.sphere().radius;
        return btScalar(4.0 / 3.0) * SIMD_PI * r * r * r;
    }
    case PxGeometryType::eBOX:
    {
        const PxVec3 h = s.geometry.box().halfExtents;
        // Half extents of (1, 2, 3) are sides of 2, 4 and 6, a volume of 48.
        return 8 * h.x * h.y * h.z;
    }
    case PxGeometryType::eCAPSULE:
    {
        const btScalar r = s.geometry.capsule().radius, h = s.geometry.capsule().halfHeight;
        // A cylinder of length 2 * h and two half spheres, with the common factor taken out: a
        // radius and half height of 1 give about 10.47.
        return SIMD_PI * r * r * (2 * h + btScalar(4.0 / 3.0) * r);
    }
    default:
    {
        btVector3 lo, hi;
        s.bullet->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 e = hi - lo;
        return e.x() * e.y() * e.z();
    }
    }
}
} // namespace

// The mass spread over the simulated shapes by their volumes (one density):
// the centre of mass where their shares balance, the inertia about it from
// each shape's own turned into the actor's frame and moved to the centre,
// and its principal axes as the mass pose's rotation.
bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidDynamic& body, PxReal mass)
{
    PxRigidActor::Impl& a = *body.impl();
    std::vector<const PxShape::Impl*> solid;
    btScalar volume = 0;
    for (PxShape* shape : a.shapes)
    {
        const PxShape::Impl& s = *shape->impl();
        // Triggers and shapes used for queries alone carry no mass. If nothing else is left, the
        // function returns false and the body is unchanged.
        if ((s.flags & PxShapeFlag::eSIMULATION_SHAPE) == 0 || (s.flags & PxShapeFlag::eTRIGGER_SHAPE) != 0)
            continue;
        solid.push_back(&s);
        volume += VolumeOf(s);
    }
    if (solid.empty())
        return false;
    // If the volumes sum to zero or overflow, they cannot serve as weights, and each shape gets an
    // equal part.
    const bool byVolume = volume > 0 && std::isfinite(volume);
    auto share = [&](const PxShape::Impl& s) {
        // The shares add up to the mass: 10 over volumes of 1 and 3 gives 2.5 and 7.5.
        return byVolume ? mass * VolumeOf(s) / volume : mass / static_cast<btScalar>(solid.size());
    };
    btVector3 centre(0, 0, 0);
    for (const PxShape::Impl* s : solid)
        centre += share(*s) * ToBt(s->localPose.p);
    // The sum is weighted by mass: 2.5 at x = 0 and 7.5 at x = 4 give 30, and divided by 10 the
    // centre is at x = 3. With a mass of 0 the shares are 0 too, and the centre stays at the
    // origin.
    if (mass > 0)
        centre /= mass;
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const PxShape::Impl* s : solid)
    {
        const btScalar m = share(*s);
        btVector3 own;
        s->bullet->calculateLocalInertia(m, own);
        const btMatrix3x3 turn(ToBt(s->localPose.q));
        // Bullet returns the inertia as a diagonal in the shape's own frame. Scaling the columns
        // of the rotation by it and multiplying by the transpose gives the tensor along the
        // actor's axes.
        tensor += turn.scaled(own) * turn.transpose();
        const btVector3 d = ToBt(s->localPose.p) - centre;
        const btScalar dd = d.dot(d);
        // The parallel axis theorem, m * (d.d * I - d * dT): a share of 2 at a distance of 3 along
        // x adds nothing about x and 18 about y and z.
        tensor += btMatrix3x3(m * (dd - d.x() * d.x()), -m * d.x() * d.y(), -m * d.x() * d.z(),
                              -m * d.y() * d.x(), m * (dd - d.y() * d.y()), -m * d.y() * d.z(),
                              -m * d.z() * d.x(), -m * d.z() * d.y(), m * (dd - d.z() * d.z()));
    }
    btMatrix3x3 axes;
    axes.setIdentity();
    // Works in place: afterwards the diagonal of tensor holds the principal moments and axes the
    // rotation to them, in at most 32 steps.
    tensor.diagonalize(axes, btScalar(1e-9), 32);
    btQuaternion rotation;
    axes.getRotation(rotation);
    // Mass and inertia are stored before the call below, which in a scene takes the body out and
    // adds it again.
    a.mass = mass;
    a.inertia = PxVec3(tensor[0][0], tensor[1][1], tensor[2][2]);
    // Places the body at the new centre, with the new mass and inertia.
    body.setCMassLocalPose(PxTransform(ToPx(centre), ToPx(rotation)));
    return true;
}

// --- Shapes --------------------------------------------------------------------------

PxShape::~PxShape()
{
    // Must come before the Impl is deleted, as the geometry that names the mesh lives in it.
    MeshAccess::Release(mImpl->geometry.any());
    delete mImpl;
}

void PxShape::release()
{
    if (mActor != nullptr)
    {
        auto& list = mActor->impl()->shapes;
        if (PxScene* scene = mActor->getScene())
        {
            // Detached: what touched it loses the touch.
            scene->impl()->WakeTouching(*mActor, this);
            // All of the actor's objects leave the world while the shape still exists, since they
            // refer to its Bullet shape. WakeTouching has to run before this, while they are still
            // in place.
            scene->impl()->RemoveActorObjects(*mActor);
            scene->impl()->ForgetShape(*this);
        }
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        PxRigidActor* actor = mActor;
        mActor = nullptr;
        // Runs with the shape already off the list, so the actor is rebuilt from the remaining
        // ones only.
        RebuildActor(*actor);
    }
    delete this;
}

PxGeometryType::Enum PxShape::getGeometryType() const
{
    return mImpl->geometry.getType();
}

// The copy holds a mesh by plain pointer without a reference of its own, so it is good only while
// something else keeps the mesh.
PxGeometryHolder PxShape::getGeometry() const
{
    return mImpl->geometry;
}

// As in the getters that follow, out is left as it was when the type does not match.
bool PxShape::getSphereGeometry(PxSphereGeometry& out) const
{
    if (getGeometryType() != PxGeometryType::eSPHERE)
        return false;
    out = mImpl->geometry.sphere();
    return true;
}

bool PxShape::getBoxGeometry(PxBoxGeometry& out) const
{
    if (getGeometryType() != PxGeometryType::eBOX)
        return false;
    out = mImpl->geometry.box();
    return true;
}

bool PxShape::getCapsuleGeometry(PxCapsuleGeometry& out) const
{
    if (getGeometryType() != PxGeometryType::eCAPSULE)
        return false;
    out = mImpl->geometry.capsule();
    return true;
}

bool PxShape::getConvexMeshGeometry(PxConvexMeshGeometry& out) const
{
    if (getGeometryType() != PxGeometryType::eCONVEXMESH)
        return false;
    out = mImpl->geometry.convexMesh();
    return true;
}

bool PxShape::getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const
{
    if (getGeometryType() != PxGeometryType::eTRIANGLEMESH)
        return false;
    out = mImpl->geometry.triangleMesh();
    return true;
}

void PxShape::setGeometry(const PxGeometry& geometry)
{
    // A shape keeps its geometry type.
    if (geometry.getType() != getGeometryType())
        return;
    // The new shape is built before anything is taken down, so a geometry that is not valid leaves
    // the old one in use.
    std::unique_ptr<btCollisionShape> bullet = MakeKeptBulletShape(geometry);
    if (!bullet)
    {
        if (gFoundation != nullptr)
            gFoundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                                "setGeometry: the geometry is not valid");
        return;
    }
    // The objects in the world refer to the old Bullet shape, which is freed when the new one is
    // moved in below.
    if (mActor != nullptr && mActor->getScene() != nullptr)
        mActor->getScene()->impl()->RemoveActorObjects(*mActor);
    // The new mesh is retained before the old one is released: if only the scale changes and this
    // shape holds the last reference, the count goes 1, 2, 1, where the other order would reach 0
    // and delete the mesh. The release must also come before storeAny overwrites the old pointer.
    MeshAccess::Retain(geometry);
    MeshAccess::Release(mImpl->geometry.any());
    mImpl->geometry.storeAny(geometry);
    mImpl->bullet = std::move(bullet);
    if (mActor != nullptr)
        RebuildActor(*mActor);
}

void PxShape::setLocalPose(const PxTransform& pose)
{
    mImpl->localPose = pose;
    // An exact comparison, kept so that it need not be made again: a pose that is off by the
    // smallest amount does not count as at the origin.
    mImpl->atOrigin = ToBt(pose) == btTransform::getIdentity();
    if (mActor != nullptr)
        RebuildActor(*mActor);
}

PxTransform PxShape::getLocalPose() const
{
    return mImpl->localPose;
}

void PxShape::setSimulationFilterData(const PxFilterData& data)
{
    mImpl->simulation = data;
    BumpFilterEpoch();
}

PxFilterData PxShape::getSimulationFilterData() const
{
    return mImpl->simulation;
}

void PxShape::setQueryFilterData(const PxFilterData& data)
{
    mImpl->query = data;
}

PxFilterData PxShape::getQueryFilterData() const
{
    return mImpl->query;
}

void PxShape::setFlags(PxShapeFlags flags)
{
    // Setting the same flags again spares the actor a rebuild; setFlag gains from this as well.
    if (flags == mImpl->flags)
        return;
    mImpl->flags = flags;
    if (mActor != nullptr)
        RebuildActor(*mActor);
}

void PxShape::setFlag(PxShapeFlag::Enum flag, bool value)
{
    setFlags(value ? static_cast<PxShapeFlags>(mImpl->flags | flag) : static_cast<PxShapeFlags>(mImpl->flags & ~flag));
}

PxShapeFlags PxShape::getFlags() const
{
    return mImpl->flags;
}

void PxShape::setContactOffset(PxReal offset)
{
    // Zero, negative, infinite and NaN offsets are ignored, and the previous one stays.
    if (offset > 0 && std::isfinite(offset))
        mImpl->contactOffset = offset;
}

PxReal PxShape::getContactOffset() const
{
    return mImpl->contactOffset;
}

void PxShape::setRestOffset(PxReal offset)
{
    mImpl->restOffset = offset;
}

PxReal PxShape::getRestOffset() const
{
    return mImpl->restOffset;
}

void PxShape::setMaterials(PxMaterial* const* materials, PxU16 count)
{
    // Only the first material is used, whatever the count. The count is tested first, so an empty
    // array is never read.
    if (count > 0 && materials[0] != nullptr)
    {
        mImpl->material = materials[0];
        BumpMaterialEpoch();
    }
}

PxMaterial* PxShape::getMaterial() const
{
    return mImpl->material;
}

PxTransform PxShapeExt::getGlobalPose(const PxShape& shape, const PxRigidActor& actor)
{
    // Uses the actor's current pose, so for a simulated body the result follows its motion.
    return actor.getGlobalPose().transform(shape.getLocalPose());
}

PxBounds3 PxShapeExt::getWorldBounds(const PxShape& shape, const PxRigidActor& actor, PxReal inflation)
{
    btVector3 lo, hi;
    shape.impl()->bullet->getAabb(ToBt(getGlobalPose(shape, actor)), lo, hi);
    const btVector3 centre = (lo + hi) * 0.5f;
    // Inflation is a factor about the centre and not a distance: 1 keeps the bounds, and 1.1 turns
    // 0 to 2 into -0.1 to 2.1.
    const btVector3 half = (hi - lo) * 0.5f * inflation;
    PxBounds3 b;
    b.minimum = ToPx(centre - half);
    b.maximum = ToPx(centre + half);
    return b;
}
} // namespace physx
