/*
 * Hooks the mesh and renderer classes into the engine. RegisterMeshes passes on a class table,
 * start-up and shutdown pairs, the release and reload functions for device buffers, two service
 * tables and the wind callback; nothing is created until those are called. The small functions
 * above it are adapters with the plain signatures the tables need. They cast the component they
 * receive without a check, so a caller must pass one of the matching class.
 */
#include "core/log/StartupShutdown.h"
#include "core/math/RendererBounds.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceResources.h"
#include "Runtime/meshes/LocalWind.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/MeshVertexFormat.h"
#include "Runtime/meshes/Meshes.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/meshes/TerrainStatics.h"
#include "Runtime/meshes/TreeBillboards.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/loop/PlayerLoopOrder.h"

void DestroyMeshIDAllocator();

namespace
{
enum : int32_t
{
    kMeshesStartupOrder = 0,
    kBillboardStartupOrder = 1,
};

void CreateBillboards(void*)
{
    CreateTreeBillboardManager();
}

void DestroyBillboards(void*)
{
    DestroyTreeBillboardManager();
}

void CreateManagers(void*)
{
    CreateMeshVertexFormatManager();
}

void DestroyManagers(void*)
{
    DestroyMeshVertexFormatManager();
    // Torn down with the vertex formats, although CreateManagers does not make it.
    DestroyMeshIDAllocator();
}

void SetFilterMesh(Velto::Component& filter, InstanceID mesh)
{
    static_cast<MeshFilter&>(filter).SetSharedMesh(mesh);
}

int MaterialCountOf(Velto::Component& renderer)
{
    return static_cast<Renderer&>(renderer).GetMaterialCount();
}

// The slot must already exist: SetMaterial indexes the list directly and does not grow it, so
// callers stay below MaterialCountOf.
void SetMaterialOf(Velto::Component& renderer, InstanceID material, int slot)
{
    static_cast<Renderer&>(renderer).SetMaterial(material, slot);
}

Sprite* SpriteOf(Velto::Component& renderer)
{
    return static_cast<SpriteRenderer&>(renderer).GetSprite();
}

// What colliders size themselves to when they are added.
bool RendererBoundsOf(Velto::GameObject& gameObject, RendererBoundsInfo& out)
{
    // The search is by base class, so any kind of renderer will do. On a false return out is left
    // untouched.
    Renderer* renderer = static_cast<Renderer*>(gameObject.FindComponentDerivedFrom(kClassRenderer));
    if (renderer == nullptr || gameObject.GetTransformPtr() == nullptr)
        return false;
    AABB world;
    renderer->GetWorldAABB(world); // refreshes the transform information when dirty
    out.localBounds = renderer->GetLocalAABBCached();
    out.rendererWorldMatrix = renderer->GetWorldMatrix();
    // This is the game object's own transform. For a statically batched renderer the matrix above
    // comes from the batch root instead, so the two need not be inverses.
    out.transformWorldToLocal = gameObject.GetTransform().GetWorldToLocalMatrix();
    return true;
}
// The functions run in the order register, initialize, post-initialize, clean up, with null where
// a class has no such step.
const ClassRegistrationRow kMeshesClassRows[] = {
    {kClassMeshRenderer, &MeshRenderer::RegisterClass, &MeshRenderer::InitializeClass, nullptr, nullptr},
    {kClassRenderer, &Renderer::RegisterClass, &Renderer::InitializeClass, &Renderer::PostInitializeClass,
     &Renderer::CleanupClass},
    {kClassMeshFilter, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass, nullptr, nullptr},
    {kClassMesh, &Mesh::RegisterClass, nullptr, nullptr, nullptr},
    {kClassSkinnedMeshRenderer, &SkinnedMeshRenderer::RegisterClass, &SkinnedMeshRenderer::InitializeClass, nullptr,
     &SkinnedMeshRenderer::CleanupClass},
    {kClassSpriteRenderer, &SpriteRenderer::RegisterClass, &SpriteRenderer::InitializeClass, nullptr,
     &SpriteRenderer::CleanupClass},
};
} // namespace

void RegisterMeshes()
{
    AddClassRegistrationRows(kMeshesClassRows);
    AddStartupShutdownEntry(&CreateManagers, &DestroyManagers, kMeshesStartupOrder, nullptr);
    SetGfxResourceOwner(kGfxOwnerMeshes, &Mesh::ReleaseAllDeviceBuffers, &Mesh::ReloadAllForNewDevice);
    AddStartupShutdownEntry(&CreateBillboards, &DestroyBillboards, kBillboardStartupOrder, nullptr);
    AddTerrainStaticsStartupEntry();
    // Both service tables are static because Set is given their address, which must stay valid
    // after this function returns.
    static const RendererServiceFunctions services = {&SetFilterMesh, &MaterialCountOf, &SetMaterialOf, &SpriteOf};
    Service<const RendererServiceFunctions>::Set(&services);
    static const RendererBoundsInfoProvider bounds = {&RendererBoundsOf};
    Service<const RendererBoundsInfoProvider>::Set(&bounds);
    AddPlayerLoopCallback(kStagePreUpdate, kOrderWind, &WindUpdateHook);
}
