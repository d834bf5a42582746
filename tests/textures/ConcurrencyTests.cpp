// What other threads touch: the pending-upload list (the loading thread
// appends, the main thread drains, the destroy hook removes) and the shared
// pixel record (copy-on-write while another thread reads and lets go).
#include "Runtime/textures/SharedTextureData.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/textures/TextureTestSupport.h"

#include <atomic>
#include <thread>

using namespace textures_test;

class TextureThreadsTest : public TexturesTest
{
};

TEST_F(TextureThreadsTest, PendingUploadsFromTheLoadingThread)
{
    constexpr int kCount = 24;
    std::vector<Texture2D*> textures;
    for (int i = 0; i < kCount; ++i)
    {
        Texture2D* t = CreateTexture2DObject(kMemTexture);
        t->InitTexture(4, 4, kTexFormatRGBA32);
        textures.push_back(t);
    }
    std::atomic<int> appended{0};
    std::thread loader([&] {
        for (Texture2D* t : textures)
        {
            t->PostLoadOnLoadingThread();
            appended.fetch_add(1, std::memory_order_release);
        }
    });
    std::vector<bool> destroyed(kCount, false);
    int next = 1;
    while (appended.load(std::memory_order_acquire) < kCount || GetPendingTextureUploadCount() != 0)
    {
        UploadPendingTextures();
        // Every other texture is destroyed once appended, whether or not its
        // upload already ran: the destroy hook takes it off the list.
        if (next < appended.load(std::memory_order_acquire))
        {
            DestroySingleObject(textures[size_t(next)]);
            destroyed[size_t(next)] = true;
            next += 2;
        }
    }
    loader.join();
    UploadPendingTextures();
    for (int i = 0; i < kCount; ++i)
    {
        if (!destroyed[size_t(i)])
        {
            EXPECT_TRUE(textures[size_t(i)]->IsUploaded()) << i;
            DestroySingleObject(textures[size_t(i)]);
        }
    }
    EXPECT_EQ(GetPendingTextureUploadCount(), 0u);
}

// A load on the loading thread that pulls a texture in post-loads it there;
// the device is reached only from the main thread, once, however often the
// texture was queued.
TEST_F(TextureThreadsTest, APostLoadOffTheMainThreadQueuesTheUpload)
{
    Texture2D* t = CreateTexture2DObject(kMemTexture);
    t->InitTexture(4, 4, kTexFormatRGBA32);
    std::thread loader([t] {
        t->PostLoadOnLoadingThread();
        t->PostLoad(0);
    });
    loader.join();
    EXPECT_FALSE(t->IsUploaded());
    EXPECT_EQ(GetPendingTextureUploadCount(), 1u);
    UploadPendingTextures();
    EXPECT_TRUE(t->IsUploaded());
    EXPECT_EQ(GetPendingTextureUploadCount(), 0u);
    DestroySingleObject(t);
}

// The scene load's path: the loading thread queues the texture, then the
// main thread's post-load uploads it; the queued entry must not upload it a
// second time.
TEST_F(TextureThreadsTest, AQueuedTexturePostLoadedOnTheMainThreadIsUploadedOnce)
{
    Texture2D* t = CreateTexture2DObject(kMemTexture);
    t->InitTexture(4, 4, kTexFormatRGBA32);
    std::thread loader([t] { t->PostLoadOnLoadingThread(); });
    loader.join();
    ASSERT_EQ(GetPendingTextureUploadCount(), 1u);
    device.uploads.clear();
    t->PostLoad(0);
    EXPECT_EQ(GetPendingTextureUploadCount(), 0u);
    UploadPendingTextures();
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].texture, t->GetTextureID());
    DestroySingleObject(t);
}

TEST_F(TextureThreadsTest, CopyOnWriteWhileAnotherThreadHoldsReferences)
{
    Texture2D* t = CreateTexture2DObject(kMemTexture);
    t->InitTexture(16, 16, kTexFormatRGBA32);
    std::memset(t->GetPixelData()->GetData(), 7, t->GetPixelData()->GetDataSize());
    for (int round = 0; round < 50; ++round)
    {
        SharedTextureData* held = t->GetPixelData();
        uint32_t expected = 0;
        for (size_t i = 0; i < held->GetDataSize(); ++i)
            expected += held->GetData()[i];
        held->AddRef();
        std::atomic<uint32_t> sum{0};
        std::thread reader([held, &sum] {
            uint32_t s = 0;
            for (size_t i = 0; i < held->GetDataSize(); ++i)
                s += held->GetData()[i];
            sum.store(s, std::memory_order_relaxed);
            held->Release();
        });
        for (int x = 0; x < 16; ++x)
            t->SetPixel(0, x, round % 16, ColorRGBA(0, 0, 0, 0));
        reader.join();
        EXPECT_EQ(sum.load(), expected) << "the writes went to a private copy";
        EXPECT_FALSE(t->GetPixelData()->IsShared());
    }
    ImageReference view;
    ASSERT_TRUE(t->GetImageReference(view));
    EXPECT_EQ(view.GetImageData()[0], 0);
    DestroySingleObject(t);
}
