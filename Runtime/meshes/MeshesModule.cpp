#include "Runtime/core/log/StartupShutdown.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceResources.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/MeshVertexFormat.h"
#include "Runtime/meshes/Meshes.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/meshes/TerrainStatics.h"
#include "Runtime/meshes/TreeBillboards.h"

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

void SetMaterialOf(Velto::Component& renderer, InstanceID material, int slot)
{
    static_cast<Renderer&>(renderer).SetMaterial(material, slot);
}

Sprite* SpriteOf(Velto::Component& renderer)
{
    return static_cast<SpriteRenderer&>(renderer).GetSprite();
}
} // namespace

void RegisterMeshes()
{
    AddStartupShutdownEntry(&CreateManagers, &DestroyManagers, kMeshesStartupOrder, nullptr);
    SetGfxResourceOwner(kGfxOwnerMeshes, &Mesh::ReleaseAllDeviceBuffers, &Mesh::ReloadAllForNewDevice);
    AddStartupShutdownEntry(&CreateBillboards, &DestroyBillboards, kBillboardStartupOrder, nullptr);
    AddTerrainStaticsStartupEntry();
    RendererServiceFunctions& services = GetRendererServices();
    services.setMeshFilterMesh = &SetFilterMesh;
    services.getMaterialCount = &MaterialCountOf;
    services.setMaterial = &SetMaterialOf;
    services.getSpriteRendererSprite = &SpriteOf;
}
