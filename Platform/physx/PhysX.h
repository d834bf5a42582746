#pragma once
// The rigid-body platform the 3D physics runs on: foundation, physics,
// cooking, scenes that step on the caller's CPU dispatcher and deliver their
// reports inside a blocking fetch on the calling thread, static and dynamic
// actors, sphere, box, capsule, convex and triangle-mesh shapes with four
// filter words each, materials, scene ray casts and overlaps through a query
// filter, single-geometry ray casts and the simulation filter shader's pair
// flags. Collision, queries and stepping are computed by Bullet; its headers
// stay in this folder's .cpp files. Cooked meshes use a format of ours
// (Cooking.cpp): versioned, every count and index checked when read.
//
// Not provided: vehicle forces (wheels only ray-cast their suspension),
// character controllers (the manager and callback interfaces only), a full
// cloth solver (cloth here is a small position solver: gravity, damping,
// edge lengths, constraints and collision spheres and capsules; no self
// collision, tethers or virtual particles), height fields, joints, sweeps, scratch memory, articulations. The calls of
// those that the engine makes exist and do nothing or return null.
#include <cstddef>
#include <cstdint>

namespace physx
{
typedef float PxReal;
typedef uint32_t PxU32;
typedef int32_t PxI32;
typedef uint16_t PxU16;
typedef uint8_t PxU8;

constexpr PxU32 PX_PHYSICS_VERSION = (3u << 24) | (3u << 16);
constexpr PxReal PX_MAX_F32 = 3.4028235e38f;

struct PxVec3
{
    PxReal x = 0, y = 0, z = 0;
    PxVec3() = default;
    PxVec3(PxReal ax, PxReal ay, PxReal az) : x(ax), y(ay), z(az) {}
};

struct PxQuat
{
    PxReal x = 0, y = 0, z = 0, w = 1;
    PxQuat() = default;
    PxQuat(PxReal ax, PxReal ay, PxReal az, PxReal aw) : x(ax), y(ay), z(az), w(aw) {}
};

struct PxTransform
{
    PxQuat q;
    PxVec3 p;
    PxTransform() = default;
    PxTransform(const PxVec3& position, const PxQuat& rotation) : q(rotation), p(position) {}
    // This pose applied after other (other is the inner pose).
    PxTransform transform(const PxTransform& other) const;
    PxVec3 transformPoint(const PxVec3& v) const;
};

struct PxBounds3
{
    PxVec3 minimum, maximum;
};

struct PxFilterData
{
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    PxFilterData() = default;
    PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
};

struct PxTolerancesScale
{
    PxReal length = 1, mass = 1000, speed = 10;
};

// --- Callbacks the engine implements -------------------------------------

namespace PxErrorCode
{
enum Enum
{
    eNO_ERROR = 0,
    eDEBUG_INFO = 1,
    eDEBUG_WARNING = 2,
    eINVALID_PARAMETER = 4,
    eINVALID_OPERATION = 8,
    eOUT_OF_MEMORY = 16,
    eINTERNAL_ERROR = 32,
    eABORT = 64,
    ePERF_WARNING = 128,
    eMASK_ALL = -1,
};
}

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() = default;
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() = default;
    // 16-byte aligned.
    virtual void* allocate(size_t size, const char* typeName, const char* file, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

class PxTaskManager;

class PxBaseTask
{
public:
    virtual ~PxBaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    // Called after run by whoever ran it.
    virtual void release() = 0;
    PxTaskManager* getTaskManager() const { return __atomic_load_n(&mTm, __ATOMIC_SEQ_CST); }

protected:
    PxTaskManager* mTm = nullptr;
};

class PxCpuDispatcher
{
public:
    virtual ~PxCpuDispatcher() = default;
    // Runs task.run() then task.release(), on any thread.
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
};

// A task that runs once its reference count drops to 0: the count starts at
// 1 with setContinuation, each addReference adds one, removeReference takes
// one away and submits the task to the task manager's dispatcher at 0. Its
// run is the last touch of the task's owner's state; release, which follows
// on the same thread, touches only the task's links.
class PxLightCpuTask : public PxBaseTask
{
public:
    void setContinuation(PxTaskManager& tm, PxBaseTask* continuation);
    void addReference();
    void removeReference();
    PxI32 getReference() const;
    void release() override;

protected:
    PxBaseTask* mCont = nullptr;
    volatile PxI32 mRefCount = 0;
};

class PxTaskManager
{
public:
    PxCpuDispatcher* getCpuDispatcher() const { return mDispatcher; }
    void submit(PxBaseTask& task);

private:
    friend class PxPhysics;
    PxCpuDispatcher* mDispatcher = nullptr;
};

// --- Flags -----------------------------------------------------------------

namespace PxShapeFlag
{
enum Enum : PxU8
{
    eSIMULATION_SHAPE = 1,
    eSCENE_QUERY_SHAPE = 2,
    eTRIGGER_SHAPE = 4,
    eVISUALIZATION = 8,
};
}
typedef PxU8 PxShapeFlags;

namespace PxGeometryType
{
enum Enum
{
    eSPHERE = 0,
    ePLANE = 1,
    eCAPSULE = 2,
    eBOX = 3,
    eCONVEXMESH = 4,
    eTRIANGLEMESH = 5,
    eHEIGHTFIELD = 6,
    eINVALID = -1,
};
}

namespace PxActorType
{
enum Enum
{
    eRIGID_STATIC = 0,
    eRIGID_DYNAMIC = 1,
    eCLOTH = 2,
};
}

// Concrete types as the engine reads them (5 = dynamic).
namespace PxConcreteType
{
enum Enum
{
    eRIGID_STATIC = 4,
    eRIGID_DYNAMIC = 5,
};
}

namespace PxActorTypeSelectionFlag
{
enum Enum
{
    eRIGID_STATIC = 1,
    eRIGID_DYNAMIC = 2,
    eCLOTH = 32,
};
}

namespace PxActorFlag
{
enum Enum
{
    eVISUALIZATION = 1,
    eDISABLE_GRAVITY = 2,
    eSEND_SLEEP_NOTIFIES = 4,
    eDISABLE_SIMULATION = 8,
};
}

namespace PxRigidBodyFlag
{
enum Enum
{
    eKINEMATIC = 1,
    eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES = 2,
    eENABLE_CCD = 4,
};
}

namespace PxHitFlag
{
enum Enum : PxU32
{
    ePOSITION = 1,
    eDISTANCE = 2,
    eNORMAL = 4,
    eUV = 8,
    eDEFAULT = 7,
};
}
typedef PxU32 PxHitFlags;

namespace PxQueryFlag
{
enum Enum : PxU32
{
    eSTATIC = 1,
    eDYNAMIC = 2,
    ePREFILTER = 4,
    ePOSTFILTER = 8,
};
}

namespace PxQueryHitType
{
enum Enum
{
    eNONE = 0,
    eTOUCH = 1,
    eBLOCK = 2,
};
}

namespace PxPairFlag
{
enum Enum : PxU16
{
    eSOLVE_CONTACT = 1,
    eMODIFY_CONTACTS = 2,
    eNOTIFY_TOUCH_FOUND = 4,
    eNOTIFY_TOUCH_PERSISTS = 8,
    eNOTIFY_TOUCH_LOST = 16,
    eNOTIFY_CONTACT_POINTS = 0x200,
    eDETECT_DISCRETE_CONTACT = 0x400,
    eDETECT_CCD_CONTACT = 0x800,
};
}
typedef PxU16 PxPairFlags;

namespace PxFilterFlag
{
enum Enum : PxU16
{
    eKILL = 1,
    eSUPPRESS = 2,
};
}
typedef PxU16 PxFilterFlags;

// Filter object attributes: bit 0x20 marks a trigger shape.
typedef PxU32 PxFilterObjectAttributes;
constexpr PxU32 PxFilterObjectFlagTrigger = 0x20;

typedef PxFilterFlags (*PxSimulationFilterShader)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                  PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                                  PxPairFlags& pairFlags, const void* constantBlock,
                                                  PxU32 constantBlockSize);

// Keeps every pair, solving discrete contacts (the cloth scene's shader).
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                              PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                              PxPairFlags& pairFlags, const void* constantBlock,
                                              PxU32 constantBlockSize);

namespace PxSceneFlag
{
enum Enum : PxU32
{
    eENABLE_ACTIVETRANSFORMS = 1,
    eENABLE_CCD = 4,
    eADAPTIVE_FORCE = 16,
};
}

namespace PxMaterialFlag
{
enum Enum : PxU16
{
    eDISABLE_FRICTION = 1,
    eDISABLE_STRONG_FRICTION = 2,
};
}

namespace PxCombineMode
{
enum Enum
{
    eAVERAGE = 0,
    eMIN = 1,
    eMULTIPLY = 2,
    eMAX = 3,
};
}

// --- Objects ---------------------------------------------------------------

class PxScene;
class PxShape;
class PxRigidActor;
class PxMaterial;
class PxTriangleMesh;
class PxConvexMesh;

// What every releasable platform object is: release gives up the owner's
// hold on it.
class PxBase
{
public:
    virtual void release() = 0;

protected:
    ~PxBase() = default;
};

class PxMaterial final : public PxBase
{
public:
    void release() override;
    // The setters tell the scenes, which keep each contact's values with
    // its shapes.
    void setDynamicFriction(PxReal v);
    void setStaticFriction(PxReal v) { mStaticFriction = v; }
    void setRestitution(PxReal v);
    void setFrictionCombineMode(PxCombineMode::Enum m);
    void setRestitutionCombineMode(PxCombineMode::Enum m);
    void setFlag(PxMaterialFlag::Enum flag, bool value);
    PxReal getDynamicFriction() const { return mDynamicFriction; }
    PxReal getStaticFriction() const { return mStaticFriction; }
    PxReal getRestitution() const { return mRestitution; }
    PxCombineMode::Enum getFrictionCombineMode() const { return mFrictionCombine; }
    PxCombineMode::Enum getRestitutionCombineMode() const { return mRestitutionCombine; }
    PxU16 getFlags() const { return mFlags; }

private:
    friend class PxPhysics;
    PxMaterial() = default;
    ~PxMaterial() = default;
    class PxPhysics* mPhysics = nullptr;
    PxReal mDynamicFriction = 0, mStaticFriction = 0, mRestitution = 0;
    PxCombineMode::Enum mFrictionCombine = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum mRestitutionCombine = PxCombineMode::eAVERAGE;
    PxU16 mFlags = 0;
};

struct PxMeshScale
{
    PxVec3 scale{1, 1, 1};
    PxQuat rotation;
    PxMeshScale() = default;
    PxMeshScale(const PxVec3& s, const PxQuat& r) : scale(s), rotation(r) {}
};

class PxGeometry
{
public:
    PxGeometryType::Enum getType() const { return mType; }

protected:
    explicit PxGeometry(PxGeometryType::Enum type) : mType(type) {}
    PxGeometryType::Enum mType;
};

class PxSphereGeometry : public PxGeometry
{
public:
    PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE) {}
    explicit PxSphereGeometry(PxReal r) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    PxReal radius = 0;
};

class PxBoxGeometry : public PxGeometry
{
public:
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    explicit PxBoxGeometry(const PxVec3& h) : PxGeometry(PxGeometryType::eBOX), halfExtents(h) {}
    PxVec3 halfExtents;
};

// Along the local x axis.
class PxCapsuleGeometry : public PxGeometry
{
public:
    PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE) {}
    PxCapsuleGeometry(PxReal r, PxReal h) : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(h) {}
    PxReal radius = 0, halfHeight = 0;
};

class PxConvexMeshGeometry : public PxGeometry
{
public:
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH) {}
    PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& s)
        : PxGeometry(PxGeometryType::eCONVEXMESH), scale(s), convexMesh(mesh)
    {
    }
    PxMeshScale scale;
    PxConvexMesh* convexMesh = nullptr;
};

class PxTriangleMeshGeometry : public PxGeometry
{
public:
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH) {}
    PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& s, PxU8 flags = 0)
        : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(s), meshFlags(flags), triangleMesh(mesh)
    {
    }
    PxMeshScale scale;
    PxU8 meshFlags = 0;
    PxTriangleMesh* triangleMesh = nullptr;
};

// Any one of the geometries above, by value.
class PxGeometryHolder
{
public:
    PxGeometryHolder() = default;
    explicit PxGeometryHolder(const PxGeometry& geometry) { storeAny(geometry); }
    void storeAny(const PxGeometry& geometry);
    PxGeometryType::Enum getType() const { return mType; }
    const PxGeometry& any() const { return *reinterpret_cast<const PxGeometry*>(mStorage); }
    PxSphereGeometry& sphere() { return *reinterpret_cast<PxSphereGeometry*>(mStorage); }
    PxBoxGeometry& box() { return *reinterpret_cast<PxBoxGeometry*>(mStorage); }
    PxCapsuleGeometry& capsule() { return *reinterpret_cast<PxCapsuleGeometry*>(mStorage); }
    PxConvexMeshGeometry& convexMesh() { return *reinterpret_cast<PxConvexMeshGeometry*>(mStorage); }
    PxTriangleMeshGeometry& triangleMesh() { return *reinterpret_cast<PxTriangleMeshGeometry*>(mStorage); }
    const PxSphereGeometry& sphere() const { return *reinterpret_cast<const PxSphereGeometry*>(mStorage); }
    const PxBoxGeometry& box() const { return *reinterpret_cast<const PxBoxGeometry*>(mStorage); }
    const PxCapsuleGeometry& capsule() const { return *reinterpret_cast<const PxCapsuleGeometry*>(mStorage); }
    const PxTriangleMeshGeometry& triangleMesh() const
    {
        return *reinterpret_cast<const PxTriangleMeshGeometry*>(mStorage);
    }

private:
    PxGeometryType::Enum mType = PxGeometryType::eINVALID;
    alignas(8) unsigned char mStorage[64] = {};
};

// Cooked meshes: reference-counted by the shapes that use them; release drops
// the owner's reference.
class PxTriangleMesh final : public PxBase
{
public:
    void release() override;
    PxU32 getNbVertices() const;
    PxU32 getNbTriangles() const;
    const PxVec3* getVertices() const;
    // 32-bit triangle indices, three per triangle.
    const PxU32* getTriangles() const;
    // For each triangle, its index in the source mesh.
    const PxU32* getTrianglesRemap() const;
    // The creator's reference and one per shape geometry holding the mesh.
    PxU32 getReferenceCount() const;
    struct Impl;
    Impl* impl() const { return mImpl; }

private:
    friend class PxPhysics;
    friend struct MeshAccess;
    PxTriangleMesh() = default;
    ~PxTriangleMesh();
    Impl* mImpl = nullptr;
};

class PxConvexMesh final : public PxBase
{
public:
    void release() override;
    PxU32 getNbVertices() const;
    const PxVec3* getVertices() const;
    PxU32 getReferenceCount() const;
    struct Impl;
    Impl* impl() const { return mImpl; }

private:
    friend class PxPhysics;
    friend struct MeshAccess;
    PxConvexMesh() = default;
    ~PxConvexMesh();
    Impl* mImpl = nullptr;
};

class PxHeightField final : public PxBase
{
public:
    void release() override;
};

class PxActor : public PxBase
{
public:
    virtual ~PxActor() = default;
    void release() override = 0;
    PxActorType::Enum getType() const { return mType; }
    PxConcreteType::Enum getConcreteType() const
    {
        return mType == PxActorType::eRIGID_DYNAMIC ? PxConcreteType::eRIGID_DYNAMIC : PxConcreteType::eRIGID_STATIC;
    }
    PxScene* getScene() const { return mScene; }
    void setActorFlag(PxActorFlag::Enum flag, bool value);
    PxU32 getActorFlags() const { return mActorFlags; }
    void* userData = nullptr;

protected:
    explicit PxActor(PxActorType::Enum type) : mType(type) {}
    friend class PxScene;
    PxActorType::Enum mType;
    PxScene* mScene = nullptr;
    PxU32 mActorFlags = 0;
};

class PxRigidActor : public PxActor
{
public:
    struct Impl;
    void release() override;
    PxTransform getGlobalPose() const;
    void setGlobalPose(const PxTransform& pose, bool autowake = true);
    // The shape is owned by the actor; flags: PxShapeFlag bits.
    PxShape* createShape(const PxGeometry& geometry, PxMaterial& material, PxShapeFlags flags);
    PxU32 getNbShapes() const;
    // Copies up to bufferSize shapes from startIndex; returns the count.
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;
    Impl* impl() const { return mImpl; }

protected:
    explicit PxRigidActor(PxActorType::Enum type);
    ~PxRigidActor() override;
    friend class PxShape;
    Impl* mImpl;
};

class PxRigidStatic : public PxRigidActor
{
private:
    friend class PxPhysics;
    PxRigidStatic() : PxRigidActor(PxActorType::eRIGID_STATIC) {}
};

class PxRigidDynamic : public PxRigidActor
{
public:
    PxVec3 getLinearVelocity() const;
    PxVec3 getAngularVelocity() const;
    void setLinearVelocity(const PxVec3& v, bool autowake = true);
    void setAngularVelocity(const PxVec3& v, bool autowake = true);
    bool isSleeping() const;
    void wakeUp();
    void putToSleep();
    void setMass(PxReal mass);
    PxReal getMass() const;
    void setMassSpaceInertiaTensor(const PxVec3& inertia);
    PxVec3 getMassSpaceInertiaTensor() const;
    void setCMassLocalPose(const PxTransform& pose);
    PxTransform getCMassLocalPose() const;
    void setLinearDamping(PxReal d);
    void setAngularDamping(PxReal d);
    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value);
    PxU32 getRigidBodyFlags() const;
    void setKinematicTarget(const PxTransform& target);
    bool getKinematicTarget(PxTransform& target) const;
    void setSolverIterationCounts(PxU32 position, PxU32 velocity = 1);
    void getSolverIterationCounts(PxU32& position, PxU32& velocity) const;
    void setSleepThreshold(PxReal threshold);
    PxReal getSleepThreshold() const;

private:
    friend class PxPhysics;
    PxRigidDynamic() : PxRigidActor(PxActorType::eRIGID_DYNAMIC) {}
};

class PxShape
{
public:
    struct Impl;
    // Detaches the shape from its actor and frees it.
    void release();
    PxRigidActor* getActor() const { return mActor; }
    PxGeometryType::Enum getGeometryType() const;
    PxGeometryHolder getGeometry() const;
    bool getSphereGeometry(PxSphereGeometry& out) const;
    bool getBoxGeometry(PxBoxGeometry& out) const;
    bool getCapsuleGeometry(PxCapsuleGeometry& out) const;
    bool getConvexMeshGeometry(PxConvexMeshGeometry& out) const;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const;
    void setGeometry(const PxGeometry& geometry);
    void setLocalPose(const PxTransform& pose);
    PxTransform getLocalPose() const;
    void setSimulationFilterData(const PxFilterData& data);
    PxFilterData getSimulationFilterData() const;
    void setQueryFilterData(const PxFilterData& data);
    PxFilterData getQueryFilterData() const;
    void setFlags(PxShapeFlags flags);
    void setFlag(PxShapeFlag::Enum flag, bool value);
    PxShapeFlags getFlags() const;
    void setContactOffset(PxReal offset);
    PxReal getContactOffset() const;
    void setRestOffset(PxReal offset);
    PxReal getRestOffset() const;
    void setMaterials(PxMaterial* const* materials, PxU16 count);
    PxMaterial* getMaterial() const;
    Impl* impl() const { return mImpl; }
    void* userData = nullptr;

private:
    friend class PxRigidActor;
    PxShape() = default;
    ~PxShape();
    PxRigidActor* mActor = nullptr;
    Impl* mImpl = nullptr;
};

// --- Queries -----------------------------------------------------------------

struct PxQueryHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    PxU32 faceIndex = 0xFFFFFFFFu;
};

struct PxRaycastHit : PxQueryHit
{
    PxU32 flags = 0;
    PxVec3 position;
    PxVec3 normal;
    PxReal distance = 0;
    PxReal u = 0, v = 0;
};

struct PxOverlapHit : PxQueryHit
{
};

struct PxQueryFilterData
{
    PxFilterData data;
    PxU32 flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
    PxQueryFilterData() = default;
    PxQueryFilterData(const PxFilterData& d, PxU32 f) : data(d), flags(f) {}
};

// The filter of batched queries: the query's and the shape's filter data.
typedef PxQueryHitType::Enum (*PxBatchQueryPreFilterShader)(PxFilterData queryFilterData, PxFilterData objectFilterData,
                                                            const void* constantBlock, PxU32 constantBlockSize,
                                                            PxHitFlags& hitFlags);

class PxQueryFilterCallback
{
public:
    virtual ~PxQueryFilterCallback() = default;
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape,
                                           const PxRigidActor* actor, PxHitFlags& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
};

// The closest blocking hit and a buffer of touches; processTouches is called
// each time the buffer fills and once at the end for what is left.
template <class HitType> struct PxHitCallback
{
    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
    PxHitCallback(HitType* buffer, PxU32 count) : touches(buffer), maxNbTouches(count) {}
    virtual ~PxHitCallback() = default;
    // False stops the query.
    virtual bool processTouches(const HitType* buffer, PxU32 count) = 0;
    virtual void finalizeQuery() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }
};

template <class HitType> struct PxHitBuffer : PxHitCallback<HitType>
{
    explicit PxHitBuffer(HitType* buffer = nullptr, PxU32 count = 0) : PxHitCallback<HitType>(buffer, count) {}
    PxU32 getNbTouches() const { return this->nbTouches; }
    const HitType& getTouch(PxU32 i) const { return this->touches[i]; }
    bool processTouches(const HitType*, PxU32) override { return false; }
};

typedef PxHitCallback<PxRaycastHit> PxRaycastCallback;
typedef PxHitBuffer<PxRaycastHit> PxRaycastBuffer;
typedef PxHitCallback<PxOverlapHit> PxOverlapCallback;
typedef PxHitBuffer<PxOverlapHit> PxOverlapBuffer;

namespace PxGeometryQuery
{
// At most maxHits (0 or 1 in this stand-in) hits of the ray against one
// geometry at a pose; returns the count.
PxU32 raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry, const PxTransform& pose,
              PxReal maxDist, PxHitFlags hitFlags, PxU32 maxHits, PxRaycastHit* rayHits);
} // namespace PxGeometryQuery

namespace PxShapeExt
{
PxTransform getGlobalPose(const PxShape& shape, const PxRigidActor& actor);
PxBounds3 getWorldBounds(const PxShape& shape, const PxRigidActor& actor, PxReal inflation = 1.01f);
} // namespace PxShapeExt

namespace PxRigidBodyExt
{
// Spreads mass over the simulation shapes by their volumes.
bool setMassAndUpdateInertia(PxRigidDynamic& body, PxReal mass);
} // namespace PxRigidBodyExt

// --- Simulation events -----------------------------------------------------

namespace PxTriggerPairFlag
{
enum Enum : PxU8
{
    eREMOVED_SHAPE_TRIGGER = 1,
    eREMOVED_SHAPE_OTHER = 2,
};
}

struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxRigidActor* triggerActor = nullptr;
    PxShape* otherShape = nullptr;
    PxRigidActor* otherActor = nullptr;
    PxPairFlag::Enum status = PxPairFlag::eNOTIFY_TOUCH_FOUND;
    PxU8 flags = 0;
};

namespace PxContactPairFlag
{
enum Enum : PxU16
{
    eREMOVED_SHAPE_0 = 1,
    eREMOVED_SHAPE_1 = 2,
    eINTERNAL_HAS_IMPULSES = 4,
};
}

namespace PxContactPairHeaderFlag
{
enum Enum : PxU16
{
    eREMOVED_ACTOR_0 = 1,
    eREMOVED_ACTOR_1 = 2,
};
}

struct PxContactPairPoint
{
    PxVec3 position;
    PxReal separation = 0;
    PxVec3 normal;
    PxU32 internalFaceIndex0 = 0;
    PxVec3 impulse;
    PxU32 internalFaceIndex1 = 0;
};

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    const PxContactPairPoint* points = nullptr; // contactCount entries
    PxU32 contactCount = 0;
    PxU16 flags = 0;  // PxContactPairFlag
    PxU16 events = 0; // PxPairFlag: touch found, persists, lost
    // Copies up to bufferSize points; returns the count.
    PxU32 extractContacts(PxContactPairPoint* buffer, PxU32 bufferSize) const;
};

struct PxContactPairHeader
{
    PxRigidActor* actors[2] = {nullptr, nullptr};
    PxU16 flags = 0;
};

struct PxConstraintInfo
{
    void* externalReference = nullptr;
    PxU32 type = 0;
};

class PxSimulationEventCallback
{
public:
    virtual ~PxSimulationEventCallback() = default;
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
};

// --- Scene, physics, foundation, cooking ------------------------------------

struct PxSceneDesc
{
    explicit PxSceneDesc(const PxTolerancesScale& scale) : tolerances(scale) {}
    PxTolerancesScale tolerances;
    PxVec3 gravity;
    PxReal meshContactMargin = 0.01f;
    PxU32 frictionType = 0;
    PxReal contactCorrelationDistance = 0.025f;
    PxReal bounceThresholdVelocity = 2.0f;
    PxReal frictionOffsetThreshold = 0.04f;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    PxSimulationFilterShader filterShader = nullptr;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    PxU32 flags = 0;
    PxU32 staticStructure = 1, dynamicStructure = 1;
    PxU32 dynamicTreeRebuildRateHint = 100;
    PxU32 solverBatchSize = 128;
    PxU32 nbContactDataBlocks = 0, maxNbContactDataBlocks = 65536;
    PxU32 contactReportStreamBufferSize = 8192;
    PxU32 ccdMaxPasses = 1;
    PxReal wakeCounterResetValue = 0.4f;
    // A dispatcher and a filter shader are required.
    bool isValid() const { return cpuDispatcher != nullptr && filterShader != nullptr; }
};

class PxScene
{
public:
    struct Impl;
    void release();
    // Starts a step: the work goes to the dispatcher as one task. completion
    // gets a reference that the step removes when it ends. False (and no
    // step) while a step is pending or for dt <= 0.
    bool simulate(PxReal dt, PxBaseTask* completion = nullptr, void* scratch = nullptr, PxU32 scratchSize = 0,
                  bool controlSimulation = true);
    // Waits for the step (block) and delivers its reports to the
    // simulation-event callback on this thread. False when none is pending,
    // or when not blocking and the step has not ended.
    bool fetchResults(bool block = false);
    bool checkResults(bool block = false);
    PxTaskManager* getTaskManager() { return &mTaskManager; }
    void setGravity(const PxVec3& g);
    PxVec3 getGravity() const;
    void setBounceThresholdVelocity(PxReal v);
    PxReal getBounceThresholdVelocity() const;
    void setSimulationEventCallback(PxSimulationEventCallback* callback);
    PxSimulationEventCallback* getSimulationEventCallback() const;
    void addActor(PxActor& actor);
    void removeActor(PxActor& actor, bool wakeOnLostTouch = true);
    // types: PxActorTypeSelectionFlag bits.
    PxU32 getNbActors(PxU32 types) const;
    PxU32 getActors(PxU32 types, PxActor** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;
    // The closest block and the touches the filter asks for, within distance.
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                 PxHitFlags hitFlags = PxHitFlag::eDEFAULT, const PxQueryFilterData& filterData = PxQueryFilterData(),
                 PxQueryFilterCallback* filterCall = nullptr, const void* cache = nullptr) const;
    // Shapes overlapping the geometry at the pose, as touches (or a block).
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                 const PxQueryFilterData& filterData = PxQueryFilterData(),
                 PxQueryFilterCallback* filterCall = nullptr) const;
    PxU32 getFlags() const { return mFlags; }
    PxU32 getTimestamp() const { return mTimestamp; }
    // The description the scene was made with; gravity and bounce threshold
    // as last set.
    const PxSceneDesc& getDescription() const;
    Impl* impl() const { return mImpl; }

private:
    friend class PxPhysics;
    PxScene() = default;
    ~PxScene();
    Impl* mImpl = nullptr;
    PxTaskManager mTaskManager;
    PxU32 mFlags = 0;
    PxU32 mTimestamp = 0;
};

class PxInputStream
{
public:
    virtual ~PxInputStream() = default;
    virtual PxU32 read(void* dest, PxU32 count) = 0;
};

class PxOutputStream
{
public:
    virtual ~PxOutputStream() = default;
    virtual PxU32 write(const void* src, PxU32 count) = 0;
};

class PxFoundation
{
public:
    void release();
    PxErrorCallback& getErrorCallback() const { return *mError; }
    PxAllocatorCallback& getAllocatorCallback() const { return *mAllocator; }
    // Which error codes reach the callback (PxErrorCode bits).
    void setErrorLevel(PxErrorCode::Enum mask = PxErrorCode::eMASK_ALL) { mErrorMask = static_cast<int>(mask); }
    void report(PxErrorCode::Enum code, const char* file, int line, const char* format, ...) const;

private:
    friend PxFoundation* PxCreateFoundation(PxU32, PxAllocatorCallback&, PxErrorCallback&);
    PxFoundation() = default;
    PxAllocatorCallback* mAllocator = nullptr;
    PxErrorCallback* mError = nullptr;
    int mErrorMask = -1;
};

// Null for another version or when one exists already.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback);
PxFoundation* PxGetFoundation();

class PxPhysics
{
public:
    void release();
    const PxTolerancesScale& getTolerancesScale() const { return mScale; }
    PxFoundation& getFoundation() { return *mFoundation; }
    PxScene* createScene(const PxSceneDesc& desc);
    PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution);
    PxU32 getNbMaterials() const;
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;
    PxRigidStatic* createRigidStatic(const PxTransform& pose);
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose);
    // Null without particles or when their count differs from the fabric's.
    class PxCloth* createCloth(const PxTransform& globalPose, class PxClothFabric& fabric,
                               const struct PxClothParticle* particles, PxU32 flags);
    // Null (and an error report) when the bytes are not a cooked mesh of the
    // kind asked for, or are damaged.
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream);
    PxConvexMesh* createConvexMesh(PxInputStream& stream);
    PxHeightField* createHeightField(PxInputStream& stream);
    void releaseMaterial(PxMaterial* material);

private:
    friend PxPhysics* PxCreatePhysics(PxU32, PxFoundation&, const PxTolerancesScale&, bool, void*);
    PxPhysics() = default;
    PxFoundation* mFoundation = nullptr;
    PxTolerancesScale mScale;
    struct MaterialList;
    MaterialList* mMaterials = nullptr;
};

// Null without a foundation, for another version, or when one exists.
PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool trackOutstandingAllocations = false, void* profileZoneManager = nullptr);
// The four module registrations: nothing to register in this stand-in.
void PxRegisterArticulations(PxPhysics& physics);
void PxRegisterHeightFields(PxPhysics& physics);
void PxRegisterCloth(PxPhysics& physics);
void PxRegisterParticles(PxPhysics& physics);
bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();
bool PxInitVehicleSDK(PxPhysics& physics, void* serializationRegistry = nullptr);
void PxCloseVehicleSDK();

struct PxBoundedData
{
    PxU32 count = 0;
    PxU32 stride = 0;
    const void* data = nullptr;
};

namespace PxMeshFlag
{
enum Enum : PxU16
{
    eFLIPNORMALS = 1,
    e16_BIT_INDICES = 2,
};
}

namespace PxConvexFlag
{
enum Enum : PxU16
{
    e16_BIT_INDICES = 1,
    eCOMPUTE_CONVEX = 4,
};
}

struct PxTriangleMeshDesc
{
    PxBoundedData points;
    PxBoundedData triangles;
    PxU16 flags = 0; // PxMeshFlag
    PxReal convexEdgeThreshold = 0.001f;
};

struct PxConvexMeshDesc
{
    PxBoundedData points;
    PxBoundedData polygons;
    PxBoundedData indices;
    PxU16 flags = 0; // PxConvexFlag
    PxU16 vertexLimit = 256;
};

struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& s) : scale(s) {}
    PxU32 targetPlatform = 0;
    PxReal skinWidth = 0.025f;
    PxReal areaTestEpsilon = 0.06f;
    bool suppressTriangleMeshRemapTable = false;
    bool buildTriangleAdjacencies = false;
    PxTolerancesScale scale;
    PxReal meshSizePerformanceTradeOff = 0.55f;
    PxReal meshCookingHint = 0;
};

class PxCooking
{
public:
    void release();
    const PxCookingParams& getParams() const { return mParams; }
    void setParams(const PxCookingParams& params) { mParams = params; }
    // False (and an error report) for an empty or inconsistent description.
    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const;
    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) const;

private:
    friend PxCooking* PxCreateCooking(PxU32, PxFoundation&, const PxCookingParams&);
    explicit PxCooking(const PxCookingParams& params) : mParams(params) {}
    PxFoundation* mFoundation = nullptr;
    PxCookingParams mParams;
};

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);
// --- Cloth -------------------------------------------------------------------------
// A particle cloth in its own local frame (its global pose). Free particles
// (inverse weight above 0) fall, keep their fabric's edge lengths by the
// stretch stiffness, stay inside their motion spheres, outside their
// separation spheres and outside the collision spheres and capsules.

struct PxClothParticle
{
    PxVec3 pos;
    PxReal invWeight = 0;
    PxClothParticle() = default;
    PxClothParticle(const PxVec3& p, PxReal w) : pos(p), invWeight(w) {}
};
static_assert(sizeof(PxClothParticle) == 16, "x, y, z, inverse weight");

struct PxClothCollisionSphere
{
    PxVec3 pos;
    PxReal radius = 0;
    PxClothCollisionSphere() = default;
    PxClothCollisionSphere(const PxVec3& p, PxReal r) : pos(p), radius(r) {}
};
static_assert(sizeof(PxClothCollisionSphere) == 16, "centre, radius");

// A particle kept within radius of pos (motion) or outside it (separation).
struct PxClothParticleMotionConstraint
{
    PxVec3 pos;
    PxReal radius = 0;
};
typedef PxClothParticleMotionConstraint PxClothParticleSeparationConstraint;

namespace PxClothFabricPhaseType
{
enum Enum
{
    eINVALID = 0,
    eVERTICAL = 1,
    eHORIZONTAL = 2,
    eBENDING = 3,
    eSHEARING = 4,
    eCOUNT = 5,
};
}

namespace PxClothFlag
{
enum Enum : PxU32
{
    eGPU = 1,
    eSWEPT_CONTACT = 2,
    eSCENE_COLLISION = 4,
};
}

namespace PxClothParticleDataFlag
{
enum Enum
{
    eREAD = 0,
    eWRITE = 1,
};
}

struct PxClothStretchConfig
{
    PxReal stiffness = 1, stiffnessMultiplier = 1, compressionLimit = 1, stretchLimit = 1;
};

struct PxClothTetherConfig
{
    PxReal stiffness = 1, stretchLimit = 1;
    PxClothTetherConfig() = default;
    PxClothTetherConfig(PxReal s, PxReal l) : stiffness(s), stretchLimit(l) {}
};

struct PxClothMeshDesc
{
    PxBoundedData points;    // PxVec3 at the start of each element
    PxBoundedData invMasses; // one float per point
    PxBoundedData triangles; // three indices per element
    PxBoundedData quads;
    PxU16 flags = 0; // PxMeshFlag
};

// The rest lengths of a mesh's edges, by phase: edges of a triangle (vertical
// and horizontal) and bending edges across two triangles.
class PxClothFabric final : public PxBase
{
public:
    void release() override;
    PxU32 getNbParticles() const { return mParticles; }
    PxU32 getNbPhases() const;
    PxClothFabricPhaseType::Enum getPhaseType(PxU32 phase) const;
    struct Impl;
    Impl* impl() const { return mImpl; }

private:
    friend PxClothFabric* PxClothFabricCreate(PxPhysics&, const PxClothMeshDesc&, const PxVec3&, bool);
    PxClothFabric() = default;
    ~PxClothFabric();
    PxU32 mParticles = 0;
    Impl* mImpl = nullptr;
};

// Null for an empty or inconsistent description (an index out of range).
PxClothFabric* PxClothFabricCreate(PxPhysics& physics, const PxClothMeshDesc& desc, const PxVec3& gravityDir,
                                   bool useGeodesicTether = true);

// The particles while locked: current and previous, in the cloth's frame.
class PxClothParticleData
{
public:
    PxClothParticle* particles = nullptr;
    PxClothParticle* previousParticles = nullptr;
    void unlock();

private:
    friend class PxCloth;
    class PxCloth* mCloth = nullptr;
};

class PxCloth final : public PxActor
{
public:
    struct Impl;
    // Leaves its scene; the fabric stays with its owner.
    void release() override;
    PxClothFabric* getFabric() const { return mFabric; }
    PxU32 getNbParticles() const;
    // Null while locked already.
    PxClothParticleData* lockParticleData(PxClothParticleDataFlag::Enum flags);
    // Either may be null (kept).
    void setParticles(const PxClothParticle* currentParticles, const PxClothParticle* previousParticles);
    void setGlobalPose(const PxTransform& pose);
    PxTransform getGlobalPose() const;
    // The pose the next step moves the cloth to.
    void setTargetPose(const PxTransform& pose);
    PxTransform getTargetPose() const;
    // The next step starts from the current pose, not from the last one.
    void clearInterpolation();
    // One per particle, or null to remove them.
    void setMotionConstraints(const PxClothParticleMotionConstraint* constraints);
    PxU32 getNbMotionConstraints() const;
    bool getMotionConstraints(PxClothParticleMotionConstraint* out) const;
    void setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints);
    PxU32 getNbSeparationConstraints() const;
    bool getSeparationConstraints(PxClothParticleSeparationConstraint* out) const;
    // Replaces the spheres; capsules whose spheres still exist are kept.
    void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count);
    PxU32 getNbCollisionSpheres() const;
    void getCollisionSpheres(PxClothCollisionSphere* out) const;
    // A capsule between two of the spheres; ignored for an index out of range.
    void addCollisionCapsule(PxU32 first, PxU32 second);
    PxU32 getNbCollisionCapsules() const;
    void getCollisionCapsule(PxU32 index, PxU32& first, PxU32& second) const;
    void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config);
    PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const;
    void setTetherConfig(const PxClothTetherConfig& config);
    PxClothTetherConfig getTetherConfig() const;
    void setDampingCoefficient(const PxVec3& d);
    PxVec3 getDampingCoefficient() const;
    void setInertiaScale(PxReal s);
    PxReal getInertiaScale() const;
    void setFrictionCoefficient(PxReal f);
    PxReal getFrictionCoefficient() const;
    void setCollisionMassScale(PxReal s);
    PxReal getCollisionMassScale() const;
    void setClothFlag(PxClothFlag::Enum flag, bool value);
    PxU32 getClothFlags() const;
    // Per virtual particle four indices: three particles and a weight-table
    // entry; weights: a barycentric triple each.
    void setVirtualParticles(PxU32 numParticles, const PxU32* indices, PxU32 numWeights, const PxVec3* weights);
    PxU32 getNbVirtualParticles() const;
    PxU32 getNbVirtualParticleWeights() const;
    // Four indices per virtual particle; a triple per weight.
    void getVirtualParticles(PxU32* indices) const;
    void getVirtualParticleWeights(PxVec3* weights) const;
    void setSolverFrequency(PxReal frequency);
    PxReal getSolverFrequency() const;
    void setSleepLinearVelocity(PxReal v);
    PxReal getSleepLinearVelocity() const;
    // The particles' box in world space, its extents scaled by inflation.
    PxBounds3 getWorldBounds(PxReal inflation = 1.01f) const;
    // One step of dt under gravity (world space); the scene's step calls it.
    void step(PxReal dt, const PxVec3& gravity);
    Impl* impl() const { return mImpl; }

private:
    friend class PxPhysics;
    friend class PxClothParticleData;
    PxCloth() : PxActor(PxActorType::eCLOTH) {}
    ~PxCloth() override;
    PxClothFabric* mFabric = nullptr;
    Impl* mImpl = nullptr;
};

// --- Character controllers ----------------------------------------------------
// The manager and the callback interfaces; this stand-in creates no
// controllers (their sweeps and motion are not provided).

struct PxExtendedVec3
{
    double x = 0, y = 0, z = 0;
};

class PxController
{
public:
    virtual ~PxController() = default;
    virtual PxRigidDynamic* getActor() const = 0;
    virtual void* getUserData() const = 0;
};

struct PxControllerHit
{
    PxController* controller = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    PxVec3 dir;
    PxReal length = 0;
};

struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxU32 triangleIndex = 0;
};

struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};

struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

class PxControllerFilterCallback
{
public:
    virtual ~PxControllerFilterCallback() = default;
    virtual bool filter(const PxController& a, const PxController& b) = 0;
};

class PxUserControllerHitReport
{
public:
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;

protected:
    virtual ~PxUserControllerHitReport() = default;
};

class PxControllerManager
{
public:
    void release() { delete this; }
    PxScene& getScene() const { return *mScene; }
    PxU32 getNbControllers() const { return 0; }

private:
    friend PxControllerManager* PxCreateControllerManager(PxScene& scene);
    explicit PxControllerManager(PxScene& scene) : mScene(&scene) {}
    PxScene* mScene;
};

PxControllerManager* PxCreateControllerManager(PxScene& scene);

// --- Vehicles ----------------------------------------------------------------
// Wheeled bodies: each wheel casts a ray along its suspension through a batch
// query and its pre-filter; the update turns the hits into the wheels'
// results (in-air flag, contact actor, shape, point and normal, suspension
// compression and spring force). The bodies are not driven or pushed: no
// tire, engine or suspension forces reach the actor.

struct PxRaycastQueryResult
{
    const PxRaycastHit* touches = nullptr;
    PxU32 nbTouches = 0;
    PxRaycastHit block;
    bool hasBlock = false;
    void* userData = nullptr;
};

// One result and one hit per ray, in caller storage.
struct PxBatchQueryDesc
{
    PxU32 maxRaycastsPerExecute = 0;
    PxRaycastQueryResult* userRaycastResultBuffer = nullptr;
    PxRaycastHit* userRaycastHitBuffer = nullptr;
    PxU32 raycastHitBufferSize = 0;
    PxBatchQueryPreFilterShader preFilterShader = nullptr;
};

class PxBatchQuery
{
public:
    void release() { delete this; }
    // Queued; a ray beyond the buffer's room is dropped.
    void raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, const PxFilterData& filterData,
                 void* userData = nullptr);
    // Runs the queued rays against the scene (the closest block each, after
    // the pre-filter) into the result buffer, in queue order.
    void execute();
    const PxBatchQueryDesc& getDesc() const { return mDesc; }
    PxU32 getNbResults() const { return mNbResults; }

private:
    friend PxBatchQuery* PxCreateBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc);
    PxBatchQuery(const PxScene& scene, const PxBatchQueryDesc& desc) : mScene(&scene), mDesc(desc) {}
    struct Ray
    {
        PxVec3 origin, dir;
        PxReal distance;
        PxFilterData filterData;
        void* userData;
    };
    const PxScene* mScene;
    PxBatchQueryDesc mDesc;
    Ray* mRays = nullptr;
    PxU32 mNbQueued = 0;
    PxU32 mNbResults = 0;
    ~PxBatchQuery();
};

// Null without result and hit buffers of the same room.
PxBatchQuery* PxCreateBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc);

struct PxVehicleWheelData
{
    PxReal mRadius = 0;
};

struct PxVehicleSuspensionData
{
    PxReal mSpringStrength = 0;
    PxReal mSpringDamperRate = 0;
    PxReal mMaxCompression = 0;
    PxReal mMaxDroop = 0;
    PxReal mSprungMass = 0;
};

// The wheels' data in the actor's frame.
class PxVehicleWheelsSimData
{
public:
    static PxVehicleWheelsSimData* allocate(PxU32 nbWheels);
    void free();
    PxU32 getNbWheels() const { return mNbWheels; }
    void setWheelData(PxU32 wheel, const PxVehicleWheelData& data);
    const PxVehicleWheelData& getWheelData(PxU32 wheel) const;
    void setSuspensionData(PxU32 wheel, const PxVehicleSuspensionData& data);
    const PxVehicleSuspensionData& getSuspensionData(PxU32 wheel) const;
    void setSuspTravelDirection(PxU32 wheel, const PxVec3& dir);
    void setWheelCentreOffset(PxU32 wheel, const PxVec3& offset);
    void setSuspForceAppPointOffset(PxU32 wheel, const PxVec3& offset);
    void setTireForceAppPointOffset(PxU32 wheel, const PxVec3& offset);
    void setSceneQueryFilterData(PxU32 wheel, const PxFilterData& data);
    PxFilterData getSceneQueryFilterData(PxU32 wheel) const;
    void disableWheel(PxU32 wheel);
    bool getIsWheelDisabled(PxU32 wheel) const;

    struct Wheel
    {
        PxVehicleWheelData wheel;
        PxVehicleSuspensionData suspension;
        PxVec3 travelDirection{0, -1, 0};
        PxVec3 centreOffset, suspensionForcePoint, tireForcePoint;
        PxFilterData queryFilterData;
        bool disabled = false;
    };
    const Wheel& wheel(PxU32 index) const { return mWheels[index]; }

private:
    friend class PxVehicleWheels;
    PxVehicleWheelsSimData() = default;
    Wheel* mWheels = nullptr;
    PxU32 mNbWheels = 0;
};

struct PxWheelQueryResult
{
    PxVec3 suspLineStart, suspLineDir;
    PxReal suspLineLength = 0;
    bool isInAir = true;
    PxActor* tireContactActor = nullptr;
    PxShape* tireContactShape = nullptr;
    PxMaterial* tireSurfaceMaterial = nullptr;
    PxVec3 tireContactPoint, tireContactNormal;
    PxReal suspJounce = 0;
    PxReal suspSpringForce = 0;
};

struct PxVehicleWheelQueryResult
{
    PxWheelQueryResult* wheelQueryResults = nullptr;
    PxU32 nbWheelQueryResults = 0;
};

// A vehicle without a drive: a dynamic actor and its wheels.
class PxVehicleWheels
{
public:
    // Null without wheels; the simulation data is copied.
    static PxVehicleWheels* create(PxPhysics& physics, PxRigidDynamic& actor, const PxVehicleWheelsSimData& wheels);
    void release();
    PxRigidDynamic* getRigidDynamicActor() const { return mActor; }
    PxVehicleWheelsSimData& getWheelsSimData() { return *mWheels; }
    const PxVehicleWheelsSimData& getWheelsSimData() const { return *mWheels; }
    // Each wheel's latest suspension ray result, or null before the first.
    const PxRaycastQueryResult* getSuspensionRaycastResult(PxU32 wheel) const;

private:
    friend void PxVehicleSuspensionRaycasts(PxBatchQuery*, PxU32, PxVehicleWheels**, PxU32, PxRaycastQueryResult*);
    PxVehicleWheels() = default;
    ~PxVehicleWheels();
    PxRigidDynamic* mActor = nullptr;
    PxVehicleWheelsSimData* mWheels = nullptr;
    const PxRaycastQueryResult* mRaycastResults = nullptr;
};

// Friction per (tire type, surface type), 1 by default.
class PxVehicleDrivableSurfaceToTireFrictionPairs
{
public:
    static PxVehicleDrivableSurfaceToTireFrictionPairs* allocate(PxU32 nbTireTypes, PxU32 nbSurfaceTypes);
    void release();
    void setTypePairFriction(PxU32 surfaceType, PxU32 tireType, PxReal friction);
    PxReal getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const;

private:
    PxVehicleDrivableSurfaceToTireFrictionPairs() = default;
    PxU32 mTires = 0, mSurfaces = 0;
    PxReal* mFriction = nullptr;
};

// One ray per enabled wheel, in vehicle and wheel order, from the wheel
// centre at full compression along the travel direction for compression +
// droop + radius. Vehicles past the results' room get no rays.
void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 nbVehicles, PxVehicleWheels** vehicles,
                                 PxU32 nbSceneQueryResults, PxRaycastQueryResult* sceneQueryResults);
// The share of the total mass each of the points (offsets from the centre of
// mass) carries at rest: the masses sum to the total and balance about the
// centre of mass in the plane across the gravity axis (0 x, 1 y, 2 z). With
// more points than that fixes, the smallest masses that do; collinear points
// balance along their line, coincident ones share alike. A centre of mass
// outside the points' hull gives negative masses.
void PxVehicleComputeSprungMasses(PxU32 nbSprungMasses, const PxVec3* sprungMassCoordinates,
                                  const PxVec3& centreOfMass, PxReal totalMass, PxU32 gravityDirection,
                                  PxReal* sprungMasses);
// Turns each vehicle's latest rays into its wheels' results.
void PxVehicleUpdates(PxReal dt, const PxVec3& gravity, const PxVehicleDrivableSurfaceToTireFrictionPairs& friction,
                      PxU32 nbVehicles, PxVehicleWheels** vehicles, PxVehicleWheelQueryResult* results);

} // namespace physx
