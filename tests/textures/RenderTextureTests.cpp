// Render textures on the recording device: settings, creation and its
// fallbacks, memory, the active target, and the temporary pool.
#include "Runtime/gfx/TextureIDMap.h"
#include "core/base/Service.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/ShaderClear.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/textures/TextureTestSupport.h"

using namespace textures_test;
using velto::test::ScopedLogCapture;

namespace
{
// Produces the object, loads its defaults with Reset, sets the size and finishes with PostLoad for
// an object made by code. Nothing here asks for GPU surfaces, so a test can still change settings
// until Create or SetActive. The caller owns the result and ends it with DestroySingleObject.
RenderTexture* NewRenderTexture(int w, int h)
{
    RenderTexture* t = static_cast<RenderTexture*>(Object::Produce(kClassRenderTexture, 0, kMemTexture,
                                                                   kCreateObjectDefault));
    t->Reset();
    t->SetWidth(w);
    t->SetHeight(h);
    t->PostLoad(kPostLoadCreatedByCode);
    return t;
}
} // namespace

class RenderTextureTest : public TexturesTest
{
};

TEST_F(RenderTextureTest, SettingsAreRefusedOnceCreated)
{
    RenderTexture* t = NewRenderTexture(64, 64);
    {
        ScopedLogCapture log;
        // 3 lies between 1 and 8 but is not an accepted count, so this tells a check of the exact
        // values from a mere range check. The refused value leaves the count at 1.
        t->SetAntiAliasing(3);
        EXPECT_TRUE(log.Contains("Invalid antiAliasing value (must be 1, 2, 4 or 8)"));
        t->SetDepthFormat(5);
        EXPECT_TRUE(log.Contains("Invalid DepthBufferFormat!"));
        t->SetColorFormat(22);
        EXPECT_TRUE(log.Contains("Invalid RenderTextureFormat!"));
    }
    EXPECT_EQ(t->GetAntiAliasing(), 1);
    ASSERT_TRUE(t->Create());
    ScopedLogCapture log;
    // 32 is a usable width, so the refusal can only come from the texture being created already;
    // the old 64 has to stay.
    t->SetWidth(32);
    t->SetColorFormat(2);
    EXPECT_TRUE(log.Contains("Setting width of already created render texture is not supported!"));
    EXPECT_TRUE(log.Contains("Setting color format of already created render texture is not supported!"));
    EXPECT_EQ(t->GetWidth(), 64);
    DestroySingleObject(t);
}

TEST_F(RenderTextureTest, CreationFailuresAndFallbacks)
{
    // A null message marks a row where Create succeeds, and createdWidth is read only then.
    struct Case
    {
        int w, h, dimension, maxTarget;
        const char* message;
        int createdWidth;
    };
    // The first row fails although 1000 halved to 500 would fit under 512, while 4096 goes to 2048
    // and then 1024 and is created at that size. The cube row has a limit far above its sides, so
    // size is not what refuses it.
    const Case cases[] = {
        {1000, 1000, 2, 512, "RenderTexture.Create failed: requested size is too large.", 0},
        {4096, 4096, 2, 1024, nullptr, 1024},
        {256, 128, 4, 1 << 20, "RenderTexture.Create failed: cube maps must be power of two", 0},
        // Even 4 x 4 refused: the halving stops instead of asking for ever.
        {64, 64, 2, 2, "RenderTexture.Create failed: maxRenderTextureSize is too small", 0},
    };
    for (const Case& c : cases)
    {
        // All rows share the fixture's device, so the limit has to be in place before Create runs.
        device.maxTargetSize = c.maxTarget;
        RenderTexture* t = NewRenderTexture(c.w, c.h);
        t->SetDimension(c.dimension);
        ScopedLogCapture log;
        EXPECT_EQ(t->Create(), c.message == nullptr) << c.w;
        if (c.message)
        {
            EXPECT_TRUE(log.Contains(c.message)) << c.message;
        }
        else
        {
            EXPECT_EQ(t->GetWidth(), c.createdWidth);
        }
        DestroySingleObject(t);
    }
    // The last row left the limit at 2, under which the 64 x 64 textures below could not be
    // created.
    device.maxTargetSize = 1 << 20;

    // Bit n stands for n samples: 0x16 is 16 + 4 + 2, which sets bits 4, 2 and 1. The request for
    // 8 finds no bit, and Create writes the lower count it settled on, 4, back into the texture.
    GetTextureCaps().colorSampleMask[0] = 0x16; // 1, 2 and 4 samples
    RenderTexture* msaa = NewRenderTexture(64, 64);
    msaa->SetAntiAliasing(8);
    ASSERT_TRUE(msaa->Create());
    EXPECT_EQ(msaa->GetAntiAliasing(), 4);
    EXPECT_NE(msaa->GetResolvedSurface(), nullptr);
    DestroySingleObject(msaa);

    // The format has to be marked as supported before Create is called. TearDown puts the saved
    // caps back, so the change ends with this test.
    GetGfxCaps().supportsRenderTextureFormat[3] = true;
    RenderTexture* shadow = NewRenderTexture(64, 64);
    shadow->SetColorFormat(3);
    shadow->SetDepthFormat(0);
    ScopedLogCapture log;
    ASSERT_TRUE(shadow->Create());
    EXPECT_TRUE(log.Contains("Requested without a depth buffer") || log.Contains("requested without a depth buffer"));
    // No depth was asked for, yet creation raises the setting itself to 1, so later readers see
    // what was made and not what was requested.
    EXPECT_EQ(shadow->GetDepthFormat(), 1);
    DestroySingleObject(shadow);
}

TEST_F(RenderTextureTest, MemoryActiveTargetAndRelease)
{
    RenderTexture* t = NewRenderTexture(256, 256);
    // 256 * 256 is 65536 texels, and 524288 bytes makes 8 for each. The figure is available before
    // creation, so it comes from the settings alone.
    EXPECT_EQ(t->GetMemoryUsage(), 524288u);
    t->SetMipMap(true);
    // No Create call comes first: SetActive creates the texture on the way. Mip maps therefore
    // have to be switched on before this line, while settings are still open.
    ASSERT_TRUE(RenderTexture::SetActive(t, 10));
    // 256 shifted right by 8 is 1, so the last mip is a single texel and the viewport shrinks to
    // it.
    EXPECT_EQ(device.GetViewport(), RectInt(0, 0, 1, 1)) << "mip 10 is clamped to 8";
    EXPECT_EQ(GetActiveRenderTexture(), t);
    // The total covers more than this texture, so the equality holds only while no other render
    // texture is alive. A test that leaves one created would break this one.
    EXPECT_EQ(GetRenderTextureMemoryTotal(), t->GetMemorySize());
    {
        ScopedLogCapture log;
        // Releasing the bound texture is allowed but logged, and it also clears the active target
        // so that nothing keeps pointing at released surfaces.
        t->Release();
        EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    }
    EXPECT_EQ(GetActiveRenderTexture(), nullptr);
    EXPECT_FALSE(t->IsCreated());
    EXPECT_EQ(GetRenderTextureMemoryTotal(), 0u);

    // Release opened the settings again, which is why the same object can change its dimension
    // here.
    t->SetDimension(3);
    GetTextureCaps().has3DRandomWrite = true;
    ScopedLogCapture log;
    EXPECT_FALSE(RenderTexture::SetActive(t));
    EXPECT_FALSE(RenderTexture::SetActive(t));
    EXPECT_EQ(log.Count("3D RenderTexture cannot be set as active render target"), 1u) << "logged once";
    DestroySingleObject(t);
}

TEST_F(RenderTextureTest, StoredFormRoundTrips)
{
    RenderTexture* a = NewRenderTexture(128, 64);
    a->SetAntiAliasing(2);
    a->SetDepthFormat(1);
    // b starts at 1 x 1 with one sample, so 128, 64 and 2 can only have come from the stored form.
    RenderTexture* b = NewRenderTexture(1, 1);
    ASSERT_TRUE(player_test::RoundTrip(*a, *b));
    b->PostLoad(kPostLoadFromFile);
    EXPECT_EQ(b->GetWidth(), 128);
    EXPECT_EQ(b->GetHeight(), 64);
    EXPECT_EQ(b->GetAntiAliasing(), 2);
    EXPECT_EQ(b->GetDepthFormat(), 1);
    DestroySingleObject(a);
    DestroySingleObject(b);
}

TEST_F(RenderTextureTest, SurfacesHandTheirPendingActionsToTheDevice)
{
    RenderSurfaceBase color, depth;
    RenderSurfaceBase* colors[1] = {&color};
    // Colour carries a load action and depth a store action, so both kinds are handed over in one
    // bind. Only the load action counts as a discard below.
    SetSurfaceLoadAction(&color, 2);
    SetSurfaceStoreAction(&depth, 2);
    SetRenderTargetsWithActions(device, 1, colors, &depth, 0, -1, 0);
    EXPECT_EQ(device.Count("DiscardContents"), 1u) << "a don't-care load discards";
    EXPECT_EQ(device.Count("SetRenderTargets"), 1u);
    // Binding consumes the actions. If they stayed at 2, the next bind of the same surfaces would
    // discard again.
    EXPECT_EQ(GetSurfaceLoadAction(&color), 0);
    EXPECT_EQ(GetSurfaceStoreAction(&depth), 0);
}

TEST_F(RenderTextureTest, BuffersOfScriptsBindTheirSurfaces)
{
    RenderTexture* t = NewRenderTexture(32, 16);
    ASSERT_TRUE(t->Create());
    SetSurfaceLoadAction(t->GetColorSurface(), 2);
    // A buffer pairs the texture's instance ID with one of its surfaces. The surfaces are there
    // only after Create, so the order of these steps matters.
    RenderTexture::Buffer color{t->GetInstanceID(), t->GetColorSurface()};
    RenderTexture::Buffer depth{t->GetInstanceID(), t->GetDepthSurface()};
    ASSERT_TRUE(RenderTexture::SetRenderTargetFromBuffers(color, depth, 0, -1));
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), t->GetColorSurface());
    EXPECT_EQ(GetSurfaceLoadAction(t->GetColorSurface()), 0) << "the pending action went to the device";
    EXPECT_EQ(device.GetViewport(), RectInt(0, 0, 32, 16));
    // A buffer without a texture stands for the back buffer. The call succeeds even with the 3 and
    // 2 passed along.
    RenderTexture::Buffer none;
    ASSERT_TRUE(RenderTexture::SetRenderTargetFromBuffers(none, none, 3, 2));
    EXPECT_EQ(GetActiveRenderTexture(), nullptr) << "back to the back buffer";
    DestroySingleObject(t);
}

TEST_F(RenderTextureTest, GlobalTexturesGoThroughTheShadersSetter)
{
    // The setter's lambda captures nothing, so what it records has to live in static variables.
    static std::string name;
    static float scale = 0;
    static const GlobalTextureSetter kRecordingSetter{[](const char* n, Texture*, float sx, float, float, float)
                                                      {
                                                          name = n;
                                                          scale = sx;
                                                      }};
    Service<const GlobalTextureSetter>::Set(&kRecordingSetter);
    RenderTexture* t = NewRenderTexture(8, 8);
    SetGlobalTextureProperty(t, "_GrabTexture");
    EXPECT_EQ(name, "_GrabTexture");
    EXPECT_EQ(scale, 1.0f);
    // Withdraws the recorder. The next call must then do nothing, which the unchanged name shows,
    // and later tests cannot reach this lambda.
    Service<const GlobalTextureSetter>::Set(nullptr);
    SetGlobalTextureProperty(t, "_Other");
    EXPECT_EQ(name, "_GrabTexture");
    DestroySingleObject(t);
}

// The pool is global and outlives each test, so SetUp makes it only if it is missing and TearDown
// empties it.
class TempPoolTest : public TexturesTest
{
protected:
    void SetUp() override
    {
        TexturesTest::SetUp();
        if (GetTemporaryRenderTexturePool() == nullptr)
            InitTemporaryRenderTexturePool();
        pool = GetTemporaryRenderTexturePool();
    }
    void TearDown() override
    {
        // The pool is emptied first because the base TearDown takes the device away, and the
        // textures should go while it is still set.
        TempRenderTexturePool::DestroyAll(*pool);
        TexturesTest::TearDown();
    }
    TempRenderTexturePool* pool = nullptr;
};

TEST_F(TempPoolTest, ReusesOldestFirstAndAgesOut)
{
    RenderTexture* a = pool->GetTemporary(64, 64, 2, 0, 0, 1, 1);
    // The same request while a is still out has to give a second texture; a match counts only
    // among released ones.
    RenderTexture* b = pool->GetTemporary(64, 64, 2, 0, 0, 1, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a, b);
    EXPECT_TRUE(a->IsCreated());
    // rfind from position 0 returns 0 only if the name begins with the prefix.
    EXPECT_EQ(std::string(a->GetName()).rfind("TempBuffer ", 0), 0u);
    EXPECT_EQ(a->GetHideFlags(), 61);
    // Changes the state on purpose: after reuse the wrap mode must be 1 again, so one user's
    // settings do not reach the next.
    a->SetWrapMode(0);
    pool->ReleaseTemporary(a);
    pool->ReleaseTemporary(b);
    EXPECT_EQ(pool->GetTemporary(64, 64, 2, 0, 0, 1, 1), a) << "released first, reused first";
    EXPECT_EQ(a->GetWrapMode(), 1);
    EXPECT_EQ(pool->GetTemporary(64, 64, 2, 0, 4, 1, 1) == b, false) << "engine flag D is part of the match";
    {
        ScopedLogCapture log;
        // b went back to the pool above and has not been handed out since, so it is not on loan in
        // either call.
        pool->ReleaseTemporary(b);
        pool->ReleaseTemporary(b);
        EXPECT_TRUE(log.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    }
    // The ID is kept because the pointer must not be used once the pool has destroyed b.
    const InstanceID id = b->GetInstanceID();
    // Each cleanup without reuse adds one to the age. After 15 rounds the age equals the limit,
    // which is not yet above it.
    for (int i = 0; i < 15; ++i)
        ReleaseUnusedTemporaryRenderTextures(15);
    EXPECT_NE(Object::IDToPointer(id), nullptr) << "survives the 15th cleanup";
    ReleaseUnusedTemporaryRenderTextures(15);
    EXPECT_EQ(Object::IDToPointer(id), nullptr) << "age 16 > 15";
}

TEST_F(TempPoolTest, SizesFromTheCameraAndRefusedShapes)
{
    static const RenderTextureCameraSize kCameraSize{[](int& w, int& h)
                                                     {
                                                         w = 1024;
                                                         h = 768;
                                                         return true;
                                                     }};
    Service<const RenderTextureCameraSize>::Set(&kCameraSize);
    // Width 0 takes the camera's 1024, and height -2 takes its 768 divided by 2, which is 384. The
    // 2 in fifth place leaves creation to the first use.
    RenderTexture* t = pool->GetTemporary(0, -2, 0, 0, 2, 1, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetWidth(), 1024);
    EXPECT_EQ(t->GetHeight(), 384);
    EXPECT_FALSE(t->IsCreated()) << "lazy";
    Service<const RenderTextureCameraSize>::Set(nullptr);
    EXPECT_EQ(pool->GetTemporary(0, 0, 0, 0, 0, 1, 1), nullptr) << "no camera";
    EXPECT_EQ(pool->GetTemporary(64, 64, 0, 0, 0, 1, 3), nullptr);
    EXPECT_EQ(pool->GetTemporary(64, 32, 0, 0, 1, 1, 1), nullptr) << "cube maps are square";
}

TEST(ShaderClear, ClearsAtTheAskedDepthWithTheFlagsPass)
{
    // There is no fixture here, so the test installs this local device itself and must remove it
    // before returning, or the global pointer would outlive it.
    textures_test::TextureDevice device;
    SetGfxDevice(&device);
    static int appliedPass = -1;
    static int passCount = 8;
    // The static keeps the 6 set further down, so a repeated run in the same process needs it set
    // again.
    passCount = 8;
    static const ClearShaderHooks kRecordingHooks{[] { return passCount; },
                                                  [](int pass, int, void*, VertexChannelBindings&)
                                                  {
                                                      appliedPass = pass;
                                                      return true;
                                                  }};
    Service<const ClearShaderHooks>::Set(&kRecordingHooks);
    const float color[4] = {1, 0, 0, 1};
    ClearWithShader(7, color, 0.25f, 0, nullptr);
    EXPECT_EQ(appliedPass, 7);
    // The ortho projection has near -1 and far 100: depth 0.25 sits at
    // z = -(-1 + 0.25 * 101).
    ASSERT_EQ(device.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(device.vertices[3].z, -24.25f);
    // 8 is one past the last pass and comes out as pass 0. Depth 1 gives -(-1 + 101), which is
    // -100, the far plane.
    ClearWithShader(8, color, 1.0f, 0, nullptr);
    EXPECT_EQ(appliedPass, 0);
    EXPECT_FLOAT_EQ(device.vertices.back().z, -100.0f);
    EXPECT_EQ(device.LastArgs("SetWireframe"), "0") << "restored";
    passCount = 6;
    const int begins = device.begins;
    ClearWithShader(1, color, 1.0f, 0, nullptr);
    EXPECT_EQ(device.begins, begins) << "a clear shader without 8 passes does nothing";

    // The recorder only appends, so old entries are dropped to make the count of 4 belong to this
    // quad.
    device.texCoords.clear();
    DrawBlitQuad(device, nullptr, true, 1.0f, 0.5f);
    ASSERT_EQ(device.texCoords.size(), 4u);
    EXPECT_FLOAT_EQ(device.texCoords[0].y, 0.5f) << "flipped: the vertex at (0, 0) takes (0, v)";
    EXPECT_FLOAT_EQ(device.texCoords[2].x, 1.0f);
    Service<const ClearShaderHooks>::Set(nullptr);
    SetGfxDevice(nullptr);
}

TEST_F(RenderTextureTest, TheLowerResolutionBlitTextureOnlyBindsItsID)
{
    LowerResBlitTexture* blit = GetLowerResBlitTexture();
    ASSERT_NE(blit, nullptr);
    EXPECT_EQ(GetLowerResBlitTexture(), blit) << "one instance";
    EXPECT_EQ(blit->GetClassID(), kClassTexture);
    EXPECT_EQ(blit->GetHideFlags(), 61);
    blit->Bind(320, 240, 0x1234);
    EXPECT_EQ(blit->GetDataWidth(), 320);
    EXPECT_FLOAT_EQ(blit->GetTexelSizeY(), 1.0f / 240);
    // 4660 is 0x1234 in decimal, the form in which the device records arguments.
    EXPECT_EQ(device.LastArgs("RegisterNativeTexture"), std::to_string(blit->GetTextureID()) + ", 4660, 2");
    Image image(4, 4, kTexFormatRGBA32);
    EXPECT_FALSE(blit->ExtractImage(&image, 0));
    // Bind has already left calls in the log; without this the check for an empty list would fail.
    device.ClearCalls();
    blit->UnloadFromGfxDevice();
    blit->UploadToGfxDevice();
    EXPECT_TRUE(device.calls.empty()) << "no GPU data of its own";
    const TextureID id = blit->GetTextureID();
    // Puts a native surface under the ID directly, so that there is an entry for the destruction
    // to remove. The ID was copied first because the object is gone afterwards.
    TextureIDMap::Register(id, 0x1234);
    DestroyLowerResBlitTexture();
    EXPECT_EQ(TextureIDMap::Query(id), 0) << "the native surface is no longer reachable through the ID";
}
