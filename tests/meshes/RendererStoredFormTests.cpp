// The renderer family's stored forms: whatever each reader gets back from
// what was written writes the same bytes again.
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "tests/meshes/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
// Writes the object's binary form into memory. With swap set the bytes come out in the other byte
// order, for the swapped reader below.
dynamic_array<uint8_t> WriteObject(Object& object, bool swap = false)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer w(0, &sink);
    // Has to be set before the transfer starts, as it decides how the values are written.
    w.SetSwapOutput(swap);
    object.TransferBinaryWrite(w);
    // The writer has to finish before the array is returned, so that the array holds all of the
    // output.
    w.CompleteWriting();
    return data;
}

// Picks the reader that fits how the data was written. The bytes carry no mark of their order
// here, so the flag must match the swap argument given to WriteObject.
void ReadObject(Object& object, const dynamic_array<uint8_t>& data, bool swapped)
{
    MemoryCacheReader source(data);
    if (swapped)
    {
        SwappedReadTransfer r(kSwapEndianess, kMemBaseObject);
        r.GetReader().Init(&source, 0, data.size());
        object.TransferSwappedRead(r);
    }
    else
    {
        BinaryReadTransfer r(0, kMemBaseObject);
        r.GetReader().Init(&source, 0, data.size());
        object.TransferBinaryRead(r);
    }
}

bool SameBytes(const dynamic_array<uint8_t>& a, const dynamic_array<uint8_t>& b)
{
    // The sizes are compared first, so memcmp does not run past the end of the shorter array.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Gives the stored fields values that differ from one another, so a reader that drops a field or
// mixes up two of them changes the bytes. Slot 1 is left without a material to put an empty
// reference between two set ones.
void FillRenderer(Renderer& r)
{
    r.SetMaterialCount(3);
    r.SetMaterial(1234, 0);
    r.SetMaterial(5678, 2);
    // Needs the material count from above, because an index outside the remap is ignored.
    r.SetSubsetIndex(1, 7);
    r.SetCastShadows(2);
    r.SetReceiveShadows(false);
    r.SetSortingOrder(-12);
    r.m_LightmapIndex = 3;
    r.m_LightmapIndexDynamic = 0xFFFE;
    r.m_LightmapST = Vector4f(0.5f, 0.25f, 0.125f, 2.0f);
    r.m_LightmapSTDynamic = Vector4f(-1, 3, 4, 5);
    r.SetStaticBatchRoot(99);
}

TEST(RendererStoredForm, EveryReaderGivesBackWhatWasWritten)
{
    // Lives outside the loop because the skinned case refers to its transform, and it is destroyed
    // after the last comparison.
    Velto::GameObject& boneObject = CreateGameObject("Bone", "Transform", nullptr);
    struct Case
    {
        ClassID classID;
        std::function<void(Object&)> fill;
    };
    const Case cases[] = {
        {kClassMeshRenderer, [](Object& o) { FillRenderer(static_cast<Renderer&>(o)); }},
        {kClassSpriteRenderer,
         [](Object& o) {
             SpriteRenderer& s = static_cast<SpriteRenderer&>(o);
             FillRenderer(s);
             s.SetColor(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
             s.SetSprite(4321);
         }},
        {kClassSkinnedMeshRenderer,
         [&](Object& o) {
             SkinnedMeshRenderer& s = static_cast<SkinnedMeshRenderer&>(o);
             FillRenderer(s);
             s.SetQuality(2);
             s.SetUpdateWhenOffscreen(true);
             // The null entry checks that a missing bone keeps its place in the list instead of
             // being dropped.
             s.SetBones({&boneObject.GetTransform(), nullptr});
             s.SetRootBone(&boneObject.GetTransform());
         }},
        {kClassMeshFilter, [](Object& o) { static_cast<MeshFilter&>(o).SetSharedMesh(2468); }},
    };
    for (const Case& c : cases)
    {
        Object* source = Object::Produce(c.classID, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(source, nullptr);
        source->Reset();
        c.fill(*source);
        // These bytes are the yardstick for the three readers. Comparing bytes instead of getters
        // also covers stored fields that have no getter.
        const dynamic_array<uint8_t> native = WriteObject(*source);
        const char* name = source->GetClassName();

        Object* binary = Object::Produce(c.classID, 0, kMemBaseObject, kCreateObjectDefault);
        ReadObject(*binary, native, false);
        EXPECT_TRUE(SameBytes(WriteObject(*binary), native)) << name << ": native read";

        TypeTree tree;
        // The tree describes the layout of the source's stored form, and the type-checked reader
        // uses it to find its way through the native bytes.
        GenerateTypeTree(*source, tree, 0);
        Object* checked = Object::Produce(c.classID, 0, kMemBaseObject, kCreateObjectDefault);
        meshes_test::ReadTypeChecked(*checked, native, tree);
        EXPECT_TRUE(SameBytes(WriteObject(*checked), native)) << name << ": type-checked read";

        Object* swapped = Object::Produce(c.classID, 0, kMemBaseObject, kCreateObjectDefault);
        // The source is written a second time, in the other byte order. The object read from it is
        // written in native order again, so it can be held against the same yardstick.
        ReadObject(*swapped, WriteObject(*source, true), true);
        EXPECT_TRUE(SameBytes(WriteObject(*swapped), native)) << name << ": swapped read";

        // These objects were produced without a game object, so no hierarchy destroys them.
        for (Object* o : {source, binary, checked, swapped})
            DestroySingleObject(o);
    }
    DestroyGameObjectHierarchy(boneObject);
}
} // namespace
