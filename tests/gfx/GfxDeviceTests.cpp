// The device's base state, globals, creation and the operations whose base
// bodies every device shares.
#include "core/log/CallbackArray.h"
#include "core/math/Rect.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/ImmediateMode.h"
#include "Runtime/gfx/PluginInterface.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/VertexDeclarationCache.h"
#include "Runtime/gfx/gles/GLES.h"
#include "tests/gfx/GfxTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <cstring>
#include <set>

using gfx_test::CurrentDeviceTest;
using velto::test::RecordingGfxDevice;
using velto::test::RecordingVertexBuffer;

// The ID counter belongs to the process and not to a device, so its first value can be seen only
// where nothing has asked for an ID yet.
TEST(TextureIDs, TheFirstIDOfAProcessIs11)
{
    // A fresh process, so that no earlier test has taken an ID.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process reports through its exit code: 0 when the first two IDs are 11 and 12,
    // otherwise 1.
    EXPECT_EXIT(
        {
            RecordingGfxDevice device;
            const TextureID first = device.CreateTextureID();
            std::exit(first == 11 && device.CreateTextureID() == 12 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A freed ID must not come back, or something still holding the old ID would suddenly refer to
// another texture.
TEST_F(CurrentDeviceTest, TextureIDsIncreaseAndAreNotReusedAfterFreeing)
{
    const TextureID a = device->CreateTextureID();
    device->FreeTextureID(a);
    const TextureID b = device->CreateTextureID();
    // Only a lower bound can be checked, since tests that ran earlier in this process may have
    // taken IDs.
    EXPECT_GE(a, 11u);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(GfxCreateTextureID(), b + 1) << "the object model draws from the same counter";
}

// The map is global, so it is emptied at both ends to keep other tests' entries out of the count.
// Registering 40 a second time replaces its entry, which leaves two entries and not three, and a
// missing ID is reported as 0.
TEST_F(CurrentDeviceTest, NativeTexturesAreReplacedAndUnregisteredInTheMap)
{
    TextureIDMap::Cleanup();
    device->RegisterNativeTexture(40, 0x10, 2);
    device->RegisterNativeTexture(40, 0x20, 2);
    device->RegisterNativeTexture(41, 0x30, 2);
    EXPECT_EQ(TextureIDMap::Query(40), 0x20);
    EXPECT_EQ(TextureIDMap::Count(), 2u);
    device->UnregisterNativeTexture(40);
    EXPECT_EQ(TextureIDMap::Query(40), 0);
    EXPECT_EQ(TextureIDMap::Query(41), 0x30);
    TextureIDMap::Cleanup();
}

// A request is counted in vertices of 8 bytes and rounded up to a power of two: 5 becomes 8
// vertices, or 64 bytes. A request for 0 still gives room for one vertex. A later request for 3
// fits into the 64 bytes and must not cause another upload. The upload counts in the table are
// running totals over both buffers.
TEST_F(CurrentDeviceTest, DefaultVertexBuffersGrowToPowersOfTwoAndNeverShrink)
{
    struct Step
    {
        int buffer;
        int request;
        size_t expectedBytes;
        size_t expectedUploads;
    };
    const Step steps[] = {
        {0, 0, 8, 1}, {0, 1, 8, 1}, {0, 5, 64, 2}, {0, 3, 64, 2}, {1, 1, 8, 3},
    };
    for (const Step& step : steps)
    {
        uint32_t stride = 0;
        auto* buffer =
            static_cast<RecordingVertexBuffer*>(device->GetDefaultVertexBuffer(step.buffer, step.request, &stride));
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(stride, 8u);
        EXPECT_EQ(buffer->data.size(), step.expectedBytes) << step.request;
        EXPECT_EQ(device->Count("UpdateVertexBuffer"), step.expectedUploads) << step.request;
    }
    EXPECT_EQ(device->Count("CreateVertexBuffer"), 2u) << "one buffer per index";

    uint32_t words[2];
    auto* other = static_cast<RecordingVertexBuffer*>(device->GetDefaultVertexBuffer(0, 1));
    // Byte 56 is where the last of the 8 vertices starts. Growing has to fill the whole new
    // capacity and not just the 5 vertices asked for, because later requests up to 8 are served
    // without an upload.
    std::memcpy(words, other->data.data() + 56, 8);
    EXPECT_EQ(words[0], 0xFFFFFFFFu);
    EXPECT_EQ(words[1], 0u);
    auto* normals = static_cast<RecordingVertexBuffer*>(device->GetDefaultVertexBuffer(1, 1));
    std::memcpy(words, normals->data.data(), 8);
    EXPECT_EQ(words[0], 0x00FF0000u);
    EXPECT_EQ(words[1], 0x000000FFu);
}

// The two settings cancel each other out, so the result is their exclusive or. Either setter has
// to work it out again from both values.
TEST_F(CurrentDeviceTest, TheFrontFaceFlipsWhenExactlyOneOfWindingAndUserBackfaceIsSet)
{
    struct Case
    {
        bool userBackface;
        bool invert;
        bool flipped;
    };
    for (const Case& c :
         {Case{false, false, false}, Case{false, true, true}, Case{true, false, true}, Case{true, true, false}})
    {
        device->SetUserBackfaceMode(c.userBackface);
        device->SetInvertWinding(c.invert);
        EXPECT_EQ(device->frontFaceFlipped, c.flipped) << c.userBackface << c.invert;
    }
    // The odd-negative-scale bit of a transform type inverts the winding.
    device->SetUserBackfaceMode(false);
    device->SetWorldMatrixAndType(Matrix4x4f(Matrix4x4f::IdentityTag()), kOddNegativeScaleTransform);
    EXPECT_TRUE(device->frontFaceFlipped);
    EXPECT_EQ(device->LastArgs("SetInvertWinding"), "1");
}

// A plug-in may change the native state behind the device's back, so cached state is dropped both
// before and after its event. The test first moves three settings away from their defaults, so
// that their return to the defaults can be seen.
TEST_F(CurrentDeviceTest, InvalidateStateForgetsTheUserBackfaceForcedCullAndImmediateAttributes)
{
    device->SetUserBackfaceMode(true);
    device->SetForceCullMode(1);
    device->ImmediateColor(0.5f, 0.5f, 0.5f, 0.5f);
    device->IssuePluginEventAndData(nullptr, 3);
    EXPECT_FALSE(device->GetUserBackfaceMode());
    EXPECT_EQ(device->GetForcedCullMode(), -1);
    EXPECT_EQ(device->GetImmediateModeState().current.color[0], 1.0f);
    // The callback here is null, and the bracketing calls are still expected in full and in this
    // order.
    EXPECT_EQ(
        device->NamesFrom("BeforePluginEvent"),
        (std::vector<std::string>{"BeforePluginEvent", "InvalidateState", "AfterPluginEvent", "InvalidateState"}));
}

TEST_F(CurrentDeviceTest, PluginEventsBracketEveryRegisteredRenderCallback)
{
    // The callbacks are plain function pointers and can't capture, so the list they write to has
    // to be static. It is cleared first because it outlives a single run of the test.
    static std::vector<int> seen;
    seen.clear();
    static void (*const callbacks[3])(int) = {[](int id) { seen.push_back(id); }, nullptr,
                                              [](int id) { seen.push_back(100 + id); }};
    // Returning false ends the enumeration, while returning true with a null callback means that
    // this plug-in has nothing to call. Index 1 is such a gap, and index 2 must still be reached
    // after it.
    static const PluginRenderEventSource kPluginEvents{[](int index, void (**callback)(int))
                                                       {
                                                           if (index >= 3)
                                                               return false;
                                                           *callback = callbacks[index];
                                                           return true;
                                                       }};
    Service<const PluginRenderEventSource>::Set(&kPluginEvents);
    device->IssuePluginEvent(7);
    // The registration is global and would otherwise stay in place for the tests that run later.
    Service<const PluginRenderEventSource>::Set(nullptr);
    EXPECT_EQ(seen, (std::vector<int>{7, 107}));
    EXPECT_EQ(device->Count("BeforePluginEvent"), 2u) << "the plug-in without a callback is skipped";
    EXPECT_EQ(device->Count("AfterPluginEvent"), 2u);
}

// Slot 7 is the last valid one. Slots 8 and 9 each log an error, one through the buffer call and
// one through the texture call, so both entry points have to check the range.
TEST_F(CurrentDeviceTest, RandomWriteTargetsAboveSevenAreRefused)
{
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
    device->SetRandomWriteTargetTexture(7, 12);
    device->SetRandomWriteTargetBuffer(8, 1);
    device->SetRandomWriteTargetTexture(9, 12);
    EXPECT_EQ(log.Count("Random write target index out of bounds"), 2u);
}

// The device keeps its buffers in circular lists whose links are inside the buffers themselves.
// New buffers go to the end, so a comes before b. Deleting a buffer has to unlink it first, or its
// neighbours would point at freed memory.
TEST_F(CurrentDeviceTest, BufferListsLinkAndUnlinkEveryBufferTheDeviceCreates)
{
    EXPECT_FALSE(device->GetVertexBufferList().IsLinked()) << "an empty head points at itself";
    VertexBuffer* a = device->CreateVertexBuffer();
    VertexBuffer* b = device->CreateVertexBuffer();
    IndexBuffer* i = device->CreateIndexBuffer();
    EXPECT_EQ(device->GetVertexBufferList().next, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(device->GetIndexBufferList().next, i);
    device->DeleteVertexBuffer(a);
    EXPECT_EQ(device->GetVertexBufferList().next, b);
    device->DeleteVertexBuffer(b);
    device->DeleteIndexBuffer(i);
    EXPECT_FALSE(device->GetVertexBufferList().IsLinked());
    EXPECT_FALSE(device->GetIndexBufferList().IsLinked());
}

// The device takes the size from the given surface and marks its own one as the back buffer, a
// flag this test never sets on the surface it passes.
TEST_F(CurrentDeviceTest, BackBufferSurfacesTakeTheDescriptionOfTheGivenSurface)
{
    RenderSurfaceBase given;
    given.width = 320;
    given.height = 200;
    device->SetBackBufferColorSurface(&given);
    EXPECT_EQ(device->GetBackBufferColorSurface()->width, 320);
    EXPECT_TRUE(device->GetBackBufferColorSurface()->backBuffer);
    EXPECT_EQ(device->GetCurrentTargetWidth(), 320) << "colour surface 0 is the back buffer";
    EXPECT_EQ(device->GetCurrentTargetHeight(), 200);
    // The limit is inclusive and applies to width and height separately: 2048 is accepted as a
    // width, and 2049 is refused as a height even with a width of 16.
    GetGfxCaps().maxRenderTextureSize = 2048;
    EXPECT_TRUE(device->IsRenderTargetSizeSupported(2048, 16, 0));
    EXPECT_FALSE(device->IsRenderTargetSizeSupported(16, 2049, 0));
}

// 6 vertices times 4 instances make 24, and that product is used for triangles and primitives too,
// without dividing by three.
TEST_F(CurrentDeviceTest, NullGeometryDrawsCountAsTheRenderLoopsExpect)
{
    device->DrawNullGeometry(kPrimitiveTriangles, 6, 4);
    const GfxDeviceStats::FrameCounters& c = device->GetFrameStats().counters;
    EXPECT_EQ(c.drawCalls, 1u);
    EXPECT_EQ(c.batches, 1u);
    EXPECT_EQ(c.triangles, 24u);
    EXPECT_EQ(c.primitives, 24u);
    EXPECT_EQ(c.vertices, 24u);
    // With an indirect draw the CPU doesn't know the counts, so it adds one draw call and a single
    // vertex. c refers to the live counters, which is why the totals go on from those above.
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, 3, 0);
    EXPECT_EQ(c.drawCalls, 2u);
    EXPECT_EQ(c.vertices, 25u);
}

// On a threadable device, programs aren't bound from the main thread through this call; it logs an
// error instead.
TEST_F(CurrentDeviceTest, ThreadableDevicesRefuseMainThreadPrograms)
{
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
    GpuProgram* programs[kShaderTypeCount] = {};
    device->SetShadersMainThread(programs, nullptr);
    EXPECT_EQ(log.Count("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"), 1u);
    EXPECT_TRUE(device->IsThreadableFlagSet());
}

TEST(VertexDeclarations, EqualLayoutsShareOneDeclarationUntilCleared)
{
    struct Owner
    {
        int created = 0;
        int destroyed = 0;
    } owner;
    // The cache doesn't make declarations itself. It calls the first function when a layout is new
    // and the second one to destroy, passing the owner pointer to both, since these functions
    // can't capture.
    VertexDeclarationCache cache(
        &owner,
        [](void* o, const VertexChannelsLayout&)
        {
            ++static_cast<Owner*>(o)->created;
            // The declaration is a made-up pointer with the value 1 or 2. It is never dereferenced
            // and only has to be non-null and different for each creation.
            return reinterpret_cast<VertexDeclaration*>(static_cast<uintptr_t>(static_cast<Owner*>(o)->created));
        },
        [](void* o, VertexDeclaration*) { ++static_cast<Owner*>(o)->destroyed; });
    VertexChannelsLayout a;
    // Every byte is cleared, so a and b differ in nothing but the dimension of channel 7. That one
    // field must be enough to give them separate declarations.
    std::memset(&a, 0, sizeof(a));
    VertexChannelsLayout b = a;
    b.channels[7].dimension = 4;
    VertexDeclaration* first = cache.Get(a);
    EXPECT_EQ(cache.Get(a), first);
    EXPECT_NE(cache.Get(b), first);
    EXPECT_EQ(owner.created, 2);
    // Clearing must hand both declarations to the destroy function, as the cache is what owns
    // them.
    cache.Clear();
    EXPECT_EQ(owner.destroyed, 2);
    EXPECT_EQ(cache.Size(), 0u);
}

// Without a real device of its own, the real-device getter falls back to the current device, and
// to null when there is none. The test therefore has to start with no device set.
TEST(DeviceGlobals, TheRealDeviceIsTheCurrentOneUntilAWorkerRegistersItsOwn)
{
    RecordingGfxDevice current;
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_EQ(PeekRealGfxDevice(), nullptr);
    SetGfxDevice(&current);
    EXPECT_TRUE(IsGfxDeviceCreated());
    EXPECT_EQ(&GetRealGfxDevice(), &current);
    // The real device is allocated on the heap because DestroyRealGfxDevice deletes it. The
    // current device stays on the stack and is merely unset.
    RecordingGfxDevice* real = new RecordingGfxDevice();
    SetRealGfxDevice(real);
    EXPECT_EQ(PeekRealGfxDevice(), real);
    EXPECT_EQ(&GetGfxDevice(), &current);
    EXPECT_TRUE(IsGfxDeviceThread());
    DestroyRealGfxDevice();
    EXPECT_EQ(PeekRealGfxDevice(), &current);
    // The global pointer must be cleared before current leaves scope, or it would refer to a
    // destroyed object.
    SetGfxDevice(nullptr);
}

// The new y is the height minus the rectangle's upper edge: 100 - (20 + 30) = 50. A rectangle
// reaching past the target is cut first, so y 90 with height 30 keeps 10 rows and moves to 0. One
// that starts at 120 lies wholly outside and ends with height 0, not a negative one.
TEST(DeviceGlobals, FlipRectInTargetTurnsABottomUpRectangleTopDown)
{
    struct Case
    {
        RectInt in;
        int height;
        RectInt out;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, 100, {0, 90, 10, 10}},
        {{5, 20, 10, 30}, 100, {5, 50, 10, 30}},
        {{0, 90, 10, 30}, 100, {0, 0, 10, 10}}, // clipped at the top
        {{0, 120, 10, 10}, 100, {0, 0, 10, 0}},
    };
    for (const Case& c : cases)
    {
        RectInt r = c.in;
        FlipRectInTarget(r, c.height);
        EXPECT_EQ(r, c.out) << c.in.y << " " << c.in.height;
    }
}

// The flags can be combined, and the order of reloading is fixed: textures, shaders, then render
// textures. The lone shader reload gives S and the full one TSR, which together make STSR.
TEST(DeviceGlobals, ReloadRunsTheReloaderOfEveryFlagGiven)
{
    static std::string order;
    order.clear();
    SetGfxResourceReloader(kGfxReloadTextures, [] { order += "T"; });
    SetGfxResourceReloader(kGfxReloadShaders, [] { order += "S"; });
    SetGfxResourceReloader(kGfxReloadRenderTextures, [] { order += "R"; });
    ReloadGfxResources(kGfxReloadShaders);
    ReloadGfxResources(kGfxReloadAll);
    EXPECT_EQ(order, "STSR");
    // The reloaders are global function pointers, so they are removed to keep later reloads from
    // running them.
    for (GfxReloadFlags flag : {kGfxReloadTextures, kGfxReloadShaders, kGfxReloadRenderTextures})
        SetGfxResourceReloader(flag, nullptr);
}

namespace
{
int gFactoryCalls = 0;
int gFactoryRequest = 0;
GfxDevice* MakeRecordingDevice(int renderer, int request)
{
    ++gFactoryCalls;
    gFactoryRequest = request;
    return new RecordingGfxDevice(renderer);
}
} // namespace

// Choices 2, 3 and 4 have renderers of their own, and any other value tried here gives renderer 4.
// Only renderers 8, 11 and 17 go to the GLES factory.
TEST(DeviceCreation, RendererIdsFollowTheShellsChoiceAndOnlyKnownIdsGetADevice)
{
    struct Case
    {
        int api;
        int renderer;
    };
    for (const Case& c : {Case{2, 8}, Case{3, 11}, Case{4, 16}, Case{0, 4}, Case{1, 4}, Case{5, 4}})
        EXPECT_EQ(GetRendererForRenderingAPI(c.api), c.renderer) << c.api;

    SetGfxDeviceFactory(kGfxFactoryGLES, &MakeRecordingDevice);
    gFactoryCalls = 0;
    for (int renderer : {4, 5, 16})
        EXPECT_EQ(CreateRealGfxDevice(renderer), nullptr) << renderer;
    // A renderer of another kind must give null without trying the GLES factory as a substitute.
    EXPECT_EQ(gFactoryCalls, 0) << "no Metal factory is registered";
    for (int renderer : {8, 11, 17})
    {
        GfxDevice* device = CreateRealGfxDevice(renderer);
        ASSERT_NE(device, nullptr) << renderer;
        EXPECT_EQ(gFactoryRequest, kGfxApiLevelAutomatic);
        delete device;
    }
    SetGfxDeviceFactory(kGfxFactoryGLES, nullptr);
}

// The two flags are independent. The threaded flag follows the first argument alone. The direct
// flag is set when the mode is 0, and also in the other modes for renderers that can't be
// threaded, such as 4, 11 and 16 here. Renderers 0 and 20 lose it as soon as the mode isn't 0.
TEST(DeviceCreation, OnlyThreadableRenderersLeaveTheDirectPathWhenAThreadingModeIsSet)
{
    struct Case
    {
        bool threaded;
        int mode;
        int renderer;
        uint32_t flags;
    };
    const Case cases[] = {
        {true, 0, 11, kGfxCreateThreaded | kGfxCreateDirect},
        {false, 1, 11, kGfxCreateDirect},
        {false, 1, 16, kGfxCreateDirect},
        {false, 2, 4, kGfxCreateDirect},
        {true, 1, 0, kGfxCreateThreaded},
        {false, 2, 20, 0},
        {false, 0, 20, kGfxCreateDirect},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetGfxCreationFlags(c.threaded, c.mode, c.renderer), c.flags) << c.mode << " " << c.renderer;
}

// The callbacks run on each attempt, whether or not a device comes out of it. The three calls to
// CreateGfxDevice fail, succeed and fail, and the count still goes up to 3.
TEST(DeviceCreation, CreationRunsTheCallbacksAndFailsWithoutABackEnd)
{
    static int before = 0;
    before = 0;
    CallbackArray& list = GetGlobalCallbacks().gfxDeviceCreated;
    void (*const countCall)() = [] { ++before; };
    ASSERT_TRUE(list.Register(countCall));
    // Without the GLES back end's registration.
    SetGfxDeviceFactory(kGfxFactoryGLES, nullptr);
    EXPECT_FALSE(CreateGfxDevice(kShellRenderingGLES3));
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingFailed);
    EXPECT_EQ(before, 1);

    SetGfxDeviceFactory(kGfxFactoryGLES, &MakeRecordingDevice);
    EXPECT_TRUE(CreateGfxDevice(kShellRenderingGLES3));
    EXPECT_TRUE(IsGfxDeviceCreated());
    EXPECT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererOpenGLES3x);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingDirectClient);
    // The created device is held only by the global, so the test takes the pointer over. It clears
    // the global before deleting, so that the global never refers to a freed device.
    GfxDevice* made = PeekGfxDevice();
    SetGfxDevice(nullptr);
    delete made;

    EXPECT_FALSE(CreateGfxDevice(0)) << "id 4 has no real device";
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_EQ(before, 3);
    // The real GLES factory was replaced above and has to be put back for the tests that follow.
    // The callback is removed for the same reason.
    RegisterGfxDeviceGLES();
    list.Unregister(countCall);
}
