// Cooked mesh bytes as they come from files: the first byte picks a triangle
// mesh or a hull, the rest is read by the platform's mesh creation. Damaged
// data must give no mesh (and one report), never a crash or an unbounded
// allocation; a mesh that is made must take part in ray casts and a step.
#include "Platform/physx/PhysX.h"

#include <cstdlib>
#include <cstring>

using namespace physx;

namespace
{
// Feeds the input to PhysX as a mesh stream and puts the result, if there is one, into a small
// scene with a falling ball. The foundation, scene and material are built once and shared by all
// inputs, while the actors belong to one input and are released at its end. The callbacks given to
// PhysX keep errors silent, take memory from the C heap and run tasks on the calling thread. Each
// input goes through reading, shape creation, ray casts and one step, in that order.
struct QuietErrors : PxErrorCallback
{
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};

struct Heap : PxAllocatorCallback
{
    // The size is rounded up to a multiple of 16, as aligned_alloc wants: 20 becomes 32. PhysX
    // expects memory aligned to 16 bytes.
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void deallocate(void* p) override { std::free(p); }
};

struct Inline : PxCpuDispatcher
{
    void submitTask(PxBaseTask& task) override
    {
        // The release comes after the run because it lets the tasks that wait for this one go
        // ahead.
        task.run();
        task.release();
    }
    PxU32 getWorkerCount() const override { return 0; }
};

struct Bytes : PxInputStream
{
    const uint8_t* data;
    size_t size, at = 0;
    Bytes(const uint8_t* d, size_t n) : data(d), size(n) {}
    PxU32 read(void* dst, PxU32 n) override
    {
        // The position never passes the size, so the subtraction cannot wrap. With 10 bytes,
        // position 8 and a request for 4, it copies 2 and returns 2, which tells the caller that
        // the data ended.
        const size_t k = n < size - at ? n : size - at;
        std::memcpy(dst, data + at, k);
        at += k;
        return static_cast<PxU32>(k);
    }
};

struct World
{
    // PhysX keeps using the callbacks and the dispatcher after setup, so they live in this object
    // and must last as long as the scene.
    QuietErrors errors;
    Heap heap;
    Inline dispatcher;
    PxPhysics* physics = nullptr;
    PxScene* scene = nullptr;
    PxMaterial* material = nullptr;
    World()
    {
        PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, heap, errors);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.cpuDispatcher = &dispatcher;
        desc.filterShader = &PxDefaultSimulationFilterShader;
        scene = physics->createScene(desc);
        material = physics->createMaterial(0.5f, 0.5f, 0);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    if (size < 1)
        return 0;
    const bool convex = (data[0] & 1) != 0;
    Bytes in(data + 1, size - 1);
    PxRigidStatic* actor = world.physics->createRigidStatic(PxTransform());
    if (convex)
    {
        PxConvexMesh* mesh = world.physics->createConvexMesh(in);
        if (mesh != nullptr)
        {
            actor->createShape(PxConvexMeshGeometry(mesh, PxMeshScale()), *world.material, 11);
            // The shape holds its own reference, so this gives up only the one from creation and
            // the mesh lives on with the shape.
            mesh->release();
        }
    }
    else if (PxTriangleMesh* mesh = world.physics->createTriangleMesh(in))
    {
        for (PxU32 t = 0; t < mesh->getNbTriangles(); ++t)
            if (mesh->getTriangles()[t * 3] >= mesh->getNbVertices())
                std::abort();
        // The scale mirrors the mesh in y as well as stretching it, so the queries also meet a
        // negative scale.
        actor->createShape(PxTriangleMeshGeometry(mesh, PxMeshScale(PxVec3(1, -2, 1), PxQuat())), *world.material, 11);
        mesh->release();
    }
    // If no mesh could be made, the actor goes in without a shape and the rest runs with the ball
    // alone.
    world.scene->addActor(*actor);
    PxRigidDynamic* ball = world.physics->createRigidDynamic(PxTransform(PxVec3(0, 1, 0), PxQuat()));
    ball->createShape(PxSphereGeometry(0.5f), *world.material, 11);
    world.scene->addActor(*ball);
    // The rays fall from y = 10 at x = 0, 0.3, 0.6 and 0.9. The first two lines cross the ball of
    // radius 0.5 and the other two pass beside it, leaving the way to the mesh open.
    for (int i = 0; i < 4; ++i)
    {
        PxRaycastBuffer hit;
        world.scene->raycast(PxVec3(i * 0.3f, 10, 0.1f), PxVec3(0, -1, 0), PX_MAX_F32, hit);
        if (hit.hasBlock && hit.block.shape != nullptr && hit.block.shape->getGeometryType() == PxGeometryType::eTRIANGLEMESH)
        {
            // The mesh is fetched through the shape that was hit, as the pointer from creation is
            // out of scope here. The face index must name one of its triangles.
            PxTriangleMeshGeometry g;
            hit.block.shape->getTriangleMeshGeometry(g);
            if (hit.block.faceIndex >= g.triangleMesh->getNbTriangles())
                std::abort();
        }
    }
    world.scene->simulate(1.0f / 60);
    // Waits for the step to end; the actors must not be released while it is running.
    world.scene->fetchResults(true);
    // Releasing the actors also takes them out of the shared scene, so the next input starts with
    // an empty one.
    ball->release();
    actor->release();
    return 0;
}
