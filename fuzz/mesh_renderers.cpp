// The renderer family's stored forms (mesh, skinned mesh and sprite
// renderers, mesh filters) read from arbitrary bytes: the first byte picks
// the class, the rest is the object data. The arrays read (materials, subset
// remap, bones, blend-shape weights) must never be indexed past their ends by
// what the renderers do next.
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/driver/OwnedReader.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    StartObjectModelClasses();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    if (size < 1)
        return 0;
    const ClassID classes[4] = {kClassMeshRenderer, kClassSkinnedMeshRenderer, kClassSpriteRenderer, kClassMeshFilter};
    const ClassID classID = classes[data[0] % 4];
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return 0;
    OwnedReader reader(data + 1, size - 1);
    BinaryReadTransfer transfer(0, kMemBaseObject);
    transfer.GetReader().Init(&reader, 0, size - 1);
    object->TransferBinaryRead(transfer);
    if (Renderer* renderer = dynamic_instanceid_cast<Renderer>(object))
    {
        renderer->CheckConsistency();
        for (int i = 0; i < renderer->GetMaterialCount(); ++i)
        {
            renderer->GetMaterial(i);
            renderer->GetSubsetIndex(i);
        }
        AABB bounds;
        renderer->GetWorldAABB(bounds);
        if (SkinnedMeshRenderer* skinned = dynamic_instanceid_cast<SkinnedMeshRenderer>(object))
        {
            for (uint32_t i = 0; i < 8; ++i)
                skinned->GetBlendShapeWeight(i);
            skinned->GetActiveBlendShapeCount();
            Matrix4x4f matrices[4];
            skinned->CalculateBoneWorldMatrices(matrices, 4);
        }
    }
    DestroySingleObject(object);
    return 0;
}
