// Texture base defaults, the temporary render-texture pool instance and the
// camera frame hook.
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/objects/GfxDeviceServices.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"

#include <gtest/gtest.h>
#include <thread>

using namespace objects_test;

namespace
{
// A texture class that keeps every default of Texture.
class PlainTexture : public Texture
{
public:
    PlainTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    int GetDimension() const override { return 2; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return width; }
    int GetDataHeight() const override { return height; }
    void UnloadFromGfxDevice() override {}
    void UploadToGfxDevice() override {}
    // Writable members, so a test can change the size after construction and see whether the base
    // class asks again.
    int width = 64;
    int height = 32;
};
} // namespace

TEST(TextureDefaults, MipsSizesAndTheTextureID)
{
    EnsureObjectModel();
    PlainTexture* texture = velto::NewWithLabel<PlainTexture>(kMemTexture, kMemTexture, kCreateObjectDefault);
    struct Case
    {
        int mips;
        bool hasMips;
    };
    // One level is a texture without a mip chain, 11 levels have one. A count of 0 also means no
    // mips, but CountMipmaps still returns the plain 0 and does not raise it to 1.
    for (const Case& c : {Case{1, false}, Case{11, true}, Case{0, false}})
    {
        texture->SetMipCount(c.mips);
        EXPECT_EQ(texture->HasMipMap(), c.hasMips) << c.mips;
        EXPECT_EQ(texture->CountMipmaps(), c.mips);
    }
    // The base class answers with GetDataWidth, here 64; the changed member below must show at
    // once as 100.
    EXPECT_EQ(texture->GetGLWidth(), 64);
    texture->width = 100;
    EXPECT_EQ(texture->GetGLWidth(), 100) << "nothing is cached";
    EXPECT_EQ(texture->GetGLHeight(), 32);
    EXPECT_FALSE(texture->SupportsNonPowerOfTwoSize());
    // The ID is there although nothing was uploaded. Zero stands for no ID, which is what
    // OnBeforeDestroy must leave behind.
    EXPECT_NE(texture->GetTextureID(), 0u);
    texture->OnBeforeDestroy();
    EXPECT_EQ(texture->GetTextureID(), 0u);
    DestroyObjectMemory(texture);

    // The same defaults seen through classes made by the factory: a newly produced texture counts
    // one mip level. The cast holds because both classes derive from Texture.
    for (ClassID id : {kClassRenderTexture, kClassTexture3D})
    {
        Texture* other = static_cast<Texture*>(Object::Produce(id, 0, kMemTexture, kCreateObjectDefault));
        ASSERT_NE(other, nullptr);
        EXPECT_FALSE(other->SupportsNonPowerOfTwoSize());
        EXPECT_EQ(other->CountMipmaps(), 1);
        DeleteObject(other);
    }
}

TEST(CameraFrames, EachFrameRegistersTheTargetsTextureAsTheNewNativeTexture)
{
    velto::test::RecordingGfxDevice device;
    SetGfxDevice(&device);
    // The map is shared by the whole process and its size is checked below, so it has to start
    // empty.
    TextureIDMap::Cleanup();
    // 42 is the texture ID under which both frames are registered.
    CameraCaptureTarget target = {nullptr, 0, 42, 0};
    CameraCaptureSetFrame(0x1000, &target);
    EXPECT_EQ(target.frameMarker, 1);
    target.frameMarker = 0;
    CameraCaptureSetFrame(0x2000, &target);
    EXPECT_EQ(target.nativeTexture, 0x2000);
    ASSERT_EQ(device.Count("RegisterNativeTexture"), 2u);
    // The recorder writes arguments in decimal: 0x2000 appears as 8192.
    EXPECT_EQ(device.LastArgs("RegisterNativeTexture"), "42, 8192, 2");
    EXPECT_EQ(TextureIDMap::Query(42), 0x2000) << "the map keeps only the second";
    EXPECT_EQ(TextureIDMap::Count(), 1u);
    // The device is a local, so it must be taken out before the function returns.
    SetGfxDevice(nullptr);
    TextureIDMap::Cleanup();
}

TEST(TemporaryRenderTextures, ThePoolLivesFromInitialisationToCleanUp)
{
    EnsureObjectModel();
    // Holds only if no earlier test in the process left a pool behind, which is why the pool tests
    // end with a clean-up.
    EXPECT_EQ(GetTemporaryRenderTexturePoolIfCreated(), nullptr);
    TempRenderTexturePool* pool = InitTemporaryRenderTexturePool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(GetTemporaryRenderTexturePool(), pool);
    EXPECT_EQ(pool->createdCount, 0u) << "the first texture will be number 1";
    EXPECT_EQ(pool->currentFrame, 0u);
    EXPECT_TRUE(pool->freeList.empty());

    Object* inUse = Object::Produce(kClassRenderTexture, 0, kMemTexture, kCreateObjectDefault);
    Object* free = Object::Produce(kClassRenderTexture, 0, kMemTexture, kCreateObjectDefault);
    // The IDs are copied while the objects are alive. After DestroyAll both pointers dangle, and
    // looking up the ID is the one way left to ask whether the object is gone.
    const InstanceID inUseID = inUse->GetInstanceID();
    const InstanceID freeID = free->GetInstanceID();
    pool->handedOut.insert(inUseID);
    pool->freeList.push_back(TempRenderTexturePool::FreeEntry{3, freeID});
    // Destroys textures that are handed out as well as free ones, but leaves the pool itself in
    // place for the clean-up below.
    TempRenderTexturePool::DestroyAll(*pool);
    EXPECT_EQ(Object::IDToPointer(inUseID), nullptr);
    EXPECT_EQ(Object::IDToPointer(freeID), nullptr);
    EXPECT_TRUE(pool->handedOut.empty());

    CleanupTemporaryRenderTexturePool();
    EXPECT_EQ(GetTemporaryRenderTexturePoolIfCreated(), nullptr);
    CleanupTemporaryRenderTexturePool(); // a second clean-up finds nothing
    // The getter does not create a pool on demand; only the initialisation does.
    EXPECT_EQ(GetTemporaryRenderTexturePool(), nullptr);
}

TEST(TemporaryRenderTextures, PoolNodesComeFromSharedPoolsUsableFromTwoThreads)
{
    TempRenderTexturePool* pool = InitTemporaryRenderTexturePool();
    // A second pool outside the global one, so that each thread has a list of its own and the node
    // allocator is all they share.
    TempRenderTexturePool other;
    // Both free lists draw their nodes from the same shared pool.
    auto fill = [](TempRenderTexturePool& p) {
        // The entries are stored and dropped without being looked up, so the numbers need not name
        // real textures.
        for (int i = 0; i < 2000; ++i)
            p.freeList.push_back(TempRenderTexturePool::FreeEntry{static_cast<uint32_t>(i), i});
        // Gives 2000 nodes back while the other thread may still be taking some, which is the case
        // the shared pool has to withstand.
        p.freeList.clear();
    };
    std::thread worker([&] { fill(other); });
    fill(*pool);
    // Joined before anything else happens, since the worker uses fill and other by reference.
    worker.join();
    pool->handedOut.insert(1);
    CleanupTemporaryRenderTexturePool(); // frees the nodes it still holds
    EXPECT_EQ(GetTemporaryRenderTexturePool(), nullptr);
}
