// Meshes across devices: what one device made for a mesh (buffers, the
// declarations of its vertex formats) is given back when that device goes,
// and the geometry is uploaded again for the next one.
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshVertexFormat.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/serialize/PersistentManager.h"

#include <vector>

void Mesh::ReleaseAllDeviceBuffers()
{
    std::vector<Object*> objects;
    FindAllObjectsDerivedFrom(kClassSkinnedMeshRenderer, objects, false);
    for (Object* o : objects)
        static_cast<SkinnedMeshRenderer*>(o)->ReleaseDeviceBuffers();
    objects.clear();
    FindAllObjectsDerivedFrom(kClassMesh, objects, false);
    for (Object* o : objects)
    {
        Mesh& mesh = *static_cast<Mesh*>(o);
        mesh.DeleteDeviceBuffers();
        mesh.m_Flags |= kMeshVerticesDirty | kMeshIndicesDirty;
    }
    GetMeshVertexFormatManager().ForgetDeviceDeclarations();
}

void Mesh::ReloadAllForNewDevice()
{
    // A mesh with its CPU copy uploads when it is drawn next; one that
    // dropped it after loading is read again from its file.
    std::vector<Object*> objects;
    FindAllObjectsDerivedFrom(kClassMesh, objects, false);
    for (Object* o : objects)
    {
        Mesh& mesh = *static_cast<Mesh*>(o);
        const bool hasBytes = mesh.GetVertexCount() == 0 || mesh.GetVertexData().GetDataPtr() != nullptr;
        if (!hasBytes && mesh.IsPersistent())
            GetPersistentManager().ReloadFromDisk(&mesh);
        else if (hasBytes && (mesh.m_Flags & (kMeshVerticesDirty | kMeshIndicesDirty)))
            mesh.UploadMeshData();
    }
}
