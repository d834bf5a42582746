// The Metal stand-in: libraries, pipelines, passes and their load, store and
// resolve actions, buffers and textures, run on the GL context it owns.
#include "Platform/metal/Metal.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using namespace mtl;

// A position-only vertex function and a fragment function whose colour
// comes from fragment buffer 0.
const char kColorSource[] = R"(#pragma vertex vmain
#version 300 es
layout(location = 0) in highp vec4 in_pos;
void vmain() { gl_Position = in_pos; }
#pragma fragment fmain
#version 300 es
layout(std140) uniform FragmentBuffer0 { highp vec4 u_color; };
layout(location = 0) out highp vec4 out_color;
void fmain() { out_color = u_color; }
)";

// The vertex function maps clip space to texture coordinates, so (-1, -1) samples at (0, 0) and
// (1, 1) at (1, 1). Since v grows upward while row 0 of a target is its top, the picture comes out
// mirrored vertically. The sources sampled in these tests have equal rows, so this does not show.
const char kTextureSource[] = R"(#pragma vertex vmain
#version 300 es
layout(location = 0) in highp vec4 in_pos;
out highp vec2 v_uv;
void vmain() { gl_Position = in_pos; v_uv = in_pos.xy * 0.5 + 0.5; }
#pragma fragment fmain
#version 300 es
uniform highp sampler2D FragmentTexture0;
in highp vec2 v_uv;
layout(location = 0) out highp vec4 out_color;
void fmain() { out_color = texture(FragmentTexture0, v_uv); }
)";

// Shared fixture for the tests that need a device. Its helpers fix the conventions the tests rely
// on: vertices come from vertex buffer 1 with a 16-byte stride, the colour from fragment buffer 0,
// and pixels are read back as four bytes each.
class MetalStandInTest : public ::testing::Test
{
protected:
    // Runs before each test, so each one gets its own device and queue.
    void SetUp() override
    {
        device = Device::CreateSystemDefaultDevice();
        // The skip returns from SetUp at once, leaving the queue null. That is harmless because
        // googletest does not run the body of a test that was skipped in SetUp.
        if (!device)
            GTEST_SKIP() << "no OpenGL ES 3.2 context on this machine";
        queue = device->NewCommandQueue();
    }

    // Makes a square texture. The result is null when the device refuses the format, so callers
    // check it before use; one test depends on that refusal.
    Ref<Texture> MakeTarget(PixelFormat format, int size, TextureType type = TextureType2D, int samples = 1)
    {
        TextureDescriptor desc;
        desc.pixelFormat = format;
        desc.width = desc.height = static_cast<uint64_t>(size);
        desc.textureType = type;
        desc.sampleCount = static_cast<uint64_t>(samples);
        return device->NewTextureWithDescriptor(desc);
    }

    // Compiles the source and builds a pipeline from its vmain and fmain. A compile error fails
    // the calling test here, while a pipeline error goes out through the error argument, so a test
    // can provoke a refusal and inspect it.
    Ref<RenderPipelineState> MakePipeline(const char* source, PixelFormat color, PixelFormat depth = PixelFormatInvalid,
                                          int samples = 1, VertexFormat format = VertexFormatFloat4,
                                          Ref<Error>* error = nullptr)
    {
        Ref<Error> compileError;
        Ref<Library> library = device->NewLibraryWithSource(source, &compileError);
        // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and
        // cannot be used in a function that returns one. The null check below does the early
        // return instead.
        EXPECT_TRUE(library) << (compileError ? compileError->LocalizedFailureReason() : "");
        if (!library)
            return nullptr;
        RenderPipelineDescriptor desc;
        desc.vertexFunction = library->NewFunctionWithName("vmain");
        desc.fragmentFunction = library->NewFunctionWithName("fmain");
        desc.colorAttachments[0].pixelFormat = color;
        desc.depthAttachmentPixelFormat = depth;
        desc.sampleCount = static_cast<uint64_t>(samples);
        desc.vertexDescriptor = std::make_shared<VertexDescriptor>();
        // Attribute 0 is in_pos: it starts at offset 0 of vertex buffer 1. This index, the layouts
        // index below and the one passed to SetVertexBuffer must agree.
        desc.vertexDescriptor->attributes[0] = {format, 0, 1};
        // The stride of 16 bytes is one vertex of four floats, as Quad writes them.
        desc.vertexDescriptor->layouts[1] = {16, VertexStepFunctionPerVertex, 1};
        Ref<Error> pipelineError;
        Ref<RenderPipelineState> state = device->NewRenderPipelineStateWithDescriptor(desc, &pipelineError);
        // Written on success too, so a caller's earlier error does not survive the call.
        if (error != nullptr)
            *error = pipelineError;
        return state;
    }

    // A quad from (x0, y0) to (x1, y1) in clip space at depth z.
    Ref<Buffer> Quad(float x0, float y0, float x1, float y1, float z = 0.5f)
    {
        // Two triangles of three vertices each, 24 floats or 96 bytes, drawn as six vertices
        // without indices. With w = 1 the z given here stays unchanged by the perspective divide.
        const float v[] = {x0, y0, z, 1, x1, y0, z, 1, x1, y1, z, 1, x0, y0, z, 1, x1, y1, z, 1, x0, y1, z, 1};
        return device->NewBufferWithBytes(v, sizeof(v), 0);
    }

    // Four floats, 16 bytes, match the std140 layout of the block FragmentBuffer0 with its single
    // vec4.
    Ref<Buffer> Color(float r, float g, float b, float a)
    {
        const float c[] = {r, g, b, a};
        return device->NewBufferWithBytes(c, sizeof(c), 0);
    }

    // Reads level 0 as tightly packed rows, top row first. It assumes four bytes a texel, so it
    // does not suit other formats. The bytes keep the texture's own channel order: a BGRA texture
    // gives blue first. It commits nothing, which lets tests look at a target before pending work
    // has run.
    std::vector<uint8_t> Read(Texture* texture)
    {
        const size_t w = texture->Width(), h = texture->Height();
        std::vector<uint8_t> pixels(w * h * 4);
        texture->GetBytes(pixels.data(), w * 4, Region::Make2D(0, 0, w, h), 0);
        return pixels;
    }

    // The pointer aims into the vector passed in, so it is valid only as long as that vector
    // lives. For width 8, pixel (3, 6) starts at byte (6 * 8 + 3) * 4 = 204. Coordinates are not
    // checked.
    static const uint8_t* Pixel(const std::vector<uint8_t>& pixels, int width, int x, int y)
    {
        return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }

    // Members are destroyed in reverse order of declaration, so the fixture lets go of the queue
    // before the device that made it.
    Ref<Device> device;
    Ref<CommandQueue> queue;
};

// Covers both source forms, with and without sections, and the path where the compiler rejects the
// source.
TEST_F(MetalStandInTest, LibrariesNameTheirFunctionsAndReportCompileErrors)
{
    Ref<Error> error;
    Ref<Library> library = device->NewLibraryWithSource(kColorSource, &error);
    ASSERT_TRUE(library);
    EXPECT_FALSE(error);
    // The names come in the order of the sections in the source, not sorted: vmain stands before
    // fmain.
    EXPECT_EQ(library->FunctionNames(), (std::vector<std::string>{"vmain", "fmain"}));
    EXPECT_EQ(library->NewFunctionWithName("vmain")->GetFunctionType(), FunctionTypeVertex);
    // The fallback name belongs to sources without sections; a library made from sections answers
    // null for it.
    EXPECT_FALSE(library->NewFunctionWithName("xlatMtlMain"));

    // A source without sections is one function named "xlatMtlMain".
    Ref<Library> single = device->NewLibraryWithSource(
        "#version 300 es\nlayout(location = 0) out highp vec4 c;\nvoid xlatMtlMain() { c = vec4(1.0); }\n", &error);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->NewFunctionWithName("xlatMtlMain")->GetFunctionType(), FunctionTypeFragment);

    // A failed compile has to give both a null library and an error. The undeclared name is chosen
    // so that it can be searched for in the compiler's message.
    Ref<Library> broken =
        device->NewLibraryWithSource("#version 300 es\nvoid xlatMtlMain() { gl_Position = undefinedThing; }\n", &error);
    EXPECT_FALSE(broken);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->LocalizedDescription(), "Compilation failed");
    EXPECT_NE(error->LocalizedFailureReason().find("undefinedThing"), std::string::npos)
        << error->LocalizedFailureReason();
}

// An argument index past the encoder's tables (31 buffers, 16 textures and
// samplers a stage) is a caller's error: refused with a message, not dropped.
TEST_F(MetalStandInTest, ArgumentIndicesPastTheTablesAreRefusedWithAMessage)
{
    Ref<Texture> target = MakeTarget(PixelFormatRGBA8Unorm, 8);
    ASSERT_TRUE(target);
    Ref<Buffer> red = Color(1, 0, 0, 1);
    Ref<CommandBuffer> commands = queue->CommandBufferNew();
    // No pipeline is set and nothing is drawn: the setters are tested for their index checks
    // alone.
    RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    Ref<RenderCommandEncoder> encoder = commands->RenderCommandEncoderWithDescriptor(pass);
    ASSERT_TRUE(encoder);
    // Created after the encoder, right before the calls whose messages are counted.
    velto::test::ScopedLogCapture log;
    // Indices start at 0, so a table of 31 buffers ends at 30 and one of 16 textures or samplers
    // ends at 15. These six calls test the upper edge from inside.
    encoder->SetVertexBuffer(red.get(), 0, 30);
    encoder->SetFragmentBuffer(red.get(), 0, 30);
    encoder->SetVertexTexture(target.get(), 15);
    encoder->SetFragmentTexture(target.get(), 15);
    // A null sampler at a valid index must not be reported as out of range either.
    encoder->SetVertexSamplerState(nullptr, 15);
    encoder->SetFragmentSamplerState(nullptr, 15);
    EXPECT_EQ(log.Count("out of range"), 0u) << "the last index of each table is in range";
    // One step past each table. Both stages are tried for each kind of argument, since a check
    // could be missing in one of them.
    encoder->SetVertexBuffer(red.get(), 0, 31);
    encoder->SetFragmentBuffer(red.get(), 0, 31);
    encoder->SetVertexTexture(target.get(), 16);
    encoder->SetFragmentTexture(target.get(), 16);
    encoder->SetVertexSamplerState(nullptr, 16);
    encoder->SetFragmentSamplerState(nullptr, 16);
    // One message for each of the six calls. A setter that dropped its argument silently or
    // reported it twice would change the count.
    EXPECT_EQ(log.Count("out of range"), 6u) << log.ConsoleText();
    // The encoder is closed, but its command buffer is never committed, so none of this reaches a
    // draw.
    encoder->EndEncoding();
}

// Follows one command buffer from encoding through commit to completion, and checks what can be
// seen at each stage.
TEST_F(MetalStandInTest, PassClearsDrawsWithMetalOrientationAndRunsOnlyAtCommit)
{
    Ref<Texture> target = MakeTarget(PixelFormatRGBA8Unorm, 8);
    Ref<RenderPipelineState> pipeline = MakePipeline(kColorSource, PixelFormatRGBA8Unorm);
    ASSERT_TRUE(target && pipeline);
    Ref<Buffer> quad = Quad(-1, 0, 1, 1); // the upper half of clip space
    Ref<Buffer> red = Color(1, 0, 0, 1);

    Ref<CommandBuffer> commands = queue->CommandBufferNew();
    RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].loadAction = LoadActionClear;
    pass.colorAttachments[0].storeAction = StoreActionStore;
    // Blue differs from the red of the draw and from the zeros of a new texture, so a pixel tells
    // which of the three it shows.
    pass.colorAttachments[0].clearColor = {0, 0, 1, 1};
    Ref<RenderCommandEncoder> encoder = commands->RenderCommandEncoderWithDescriptor(pass);
    // The encoder stays open for the next check: while it is, asking the same command buffer for a
    // blit encoder gives null.
    ASSERT_TRUE(encoder);
    // Only one encoder is open at a time.
    EXPECT_FALSE(commands->BlitCommandEncoderNew());
    encoder->SetRenderPipelineState(pipeline.get());
    // Index 1 is the buffer named by MakePipeline's vertex descriptor; index 0 below is the one
    // the shader block FragmentBuffer0 reads.
    encoder->SetVertexBuffer(quad.get(), 0, 1);
    encoder->SetFragmentBuffer(red.get(), 0, 0);
    encoder->DrawPrimitives(PrimitiveTypeTriangle, 0, 6);
    encoder->EndEncoding();

    // The handlers capture this vector by reference, so it has to outlive the commit that calls
    // them.
    std::vector<int> order;
    commands->AddCompletedHandler([&](CommandBuffer* b) {
        // Each handler adds its own number, which shows that the handlers run in the order they
        // were added, once each.
        order.push_back(1);
        EXPECT_EQ(b->Status(), CommandBufferStatusCompleted);
    });
    commands->AddCompletedHandler([&](CommandBuffer*) { order.push_back(2); });
    // Nothing ran yet: a new texture reads as zeros.
    EXPECT_EQ(Read(target.get())[2], 0);
    // Adding a handler must not call it; both wait for the commit.
    EXPECT_TRUE(order.empty());
    commands->Commit();
    // The handlers' effects are checked after this wait, by which time both must have run.
    commands->WaitUntilCompleted();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    const std::vector<uint8_t> pixels = Read(target.get());
    // Row 0 is the top: clip-space y = +1 lands there.
    const uint8_t* top = Pixel(pixels, 8, 3, 1);
    // The quad's lower edge at y = 0 falls between rows 3 and 4 of the 8. Rows 1 and 6 lie well
    // inside the two halves, so rounding at the edge cannot affect the result.
    const uint8_t* bottom = Pixel(pixels, 8, 3, 6);
    EXPECT_EQ((std::vector<int>{top[0], top[1], top[2], top[3]}), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ((std::vector<int>{bottom[0], bottom[1], bottom[2], bottom[3]}), (std::vector<int>{0, 0, 255, 255}));
    // A committed buffer takes no further encoders.
    EXPECT_FALSE(commands->RenderCommandEncoderWithDescriptor(pass));
}

// Measures the bytes uploaded by a commit through the device's running total, and checks with
// pixels that the saving does not leave old vertices in use.
TEST_F(MetalStandInTest, ACommitSendsOnlyTheBytesItsDrawsReadAsTheCPUWroteThemLast)
{
    Ref<Texture> target = MakeTarget(PixelFormatRGBA8Unorm, 8);
    Ref<RenderPipelineState> pipeline = MakePipeline(kColorSource, PixelFormatRGBA8Unorm);
    ASSERT_TRUE(target && pipeline);
    // Many quads off screen; quad kQuad is the one drawn.
    constexpr int kQuads = 1000, kQuad = 700, kQuadBytes = 6 * 16;
    // The buffer holds 1000 * 96 = 96000 bytes, far more than the draws use, so uploading it whole
    // could not go unnoticed.
    Ref<Buffer> quads = device->NewBufferWithLength(kQuads * kQuadBytes, 0);
    auto place = [&](int quad, float y0, float y1) {
        const float v[] = {-1, y0, 0.5f, 1, 1, y0, 0.5f, 1, 1, y1, 0.5f, 1, -1, y0, 0.5f, 1, 1, y1, 0.5f, 1, -1, y1, 0.5f, 1};
        std::memcpy(static_cast<uint8_t*>(quads->Contents()) + quad * kQuadBytes, v, sizeof(v));
    };
    // y from 5 to 6 lies outside clip space, so a quad left here cannot colour a pixel, even if
    // the wrong range were drawn.
    for (int q = 0; q < kQuads; ++q)
        place(q, 5, 6);
    Ref<Buffer> red = Color(1, 0, 0, 1);
    const uint16_t indices[] = {0, 1, 2, 3, 4, 5};
    uint16_t farIndices[6];
    // The far indices run from 700 * 6 = 4200 to 4205, which fits in 16 bits.
    for (int i = 0; i < 6; ++i)
        farIndices[i] = static_cast<uint16_t>(kQuad * 6 + indices[i]);
    Ref<Buffer> indexBuffer = device->NewBufferWithBytes(farIndices, sizeof(farIndices), 0);
    // Clears, then draws quad kQuad twice: plainly and through indices.
    auto run = [&]() {
        Ref<CommandBuffer> commands = queue->CommandBufferNew();
        RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target;
        pass.colorAttachments[0].loadAction = LoadActionClear;
        pass.colorAttachments[0].storeAction = StoreActionStore;
        pass.colorAttachments[0].clearColor = {0, 0, 1, 1};
        Ref<RenderCommandEncoder> encoder = commands->RenderCommandEncoderWithDescriptor(pass);
        encoder->SetRenderPipelineState(pipeline.get());
        encoder->SetVertexBuffer(quads.get(), 0, 1);
        encoder->SetFragmentBuffer(red.get(), 0, 0);
        // The first vertex is 4200, at byte 4200 * 16 = 67200, the same place where place(700,
        // ...) writes. The indexed draw below reaches the same vertices, so the range must be
        // uploaded once and not twice.
        encoder->DrawPrimitives(PrimitiveTypeTriangle, kQuad * 6, 6);
        encoder->DrawIndexedPrimitives(PrimitiveTypeTriangle, 6, IndexTypeUInt16, indexBuffer.get(), 0);
        encoder->EndEncoding();
        // Taken after encoding, so the difference returned below counts what the commit uploads.
        // The counter is a running total and is not reset between runs.
        const uint64_t before = device->GetRunStats().bufferUploadBytes;
        commands->Commit();
        commands->WaitUntilCompleted();
        return device->GetRunStats().bufferUploadBytes - before;
    };

    place(kQuad, 0, 1); // the upper half
    const uint64_t sent = run();
    // The quad's vertices (the last one's attribute past its stride at most),
    // the colour and the indices, once each: not the thousand quads.
    EXPECT_EQ(sent, uint64_t(kQuadBytes + 16 + sizeof(farIndices)));
    std::vector<uint8_t> pixels = Read(target.get());
    // Red in row 1 and none in row 6 shows that the quad really was in the bytes sent.
    EXPECT_EQ(Pixel(pixels, 8, 3, 1)[0], 255);
    EXPECT_EQ(Pixel(pixels, 8, 3, 6)[0], 0);

    // The CPU moves the quad between commits: the next run draws it where
    // it is now.
    place(kQuad, -1, 0);
    // The same 124 bytes again, although the colour and the indices did not change since the first
    // run: the second commit sends the ranges its draws read, not just the part that was modified.
    EXPECT_EQ(run(), sent);
    pixels = Read(target.get());
    // The cleared blue has no red, so 255 here would mean that the quad was still drawn at its
    // first position.
    EXPECT_EQ(Pixel(pixels, 8, 3, 1)[0], 0) << "the stale quad was drawn";
    EXPECT_EQ(Pixel(pixels, 8, 3, 6)[0], 255);
}

// Two passes over one colour and one depth texture; the second one depends on what the first left
// in both.
TEST_F(MetalStandInTest, DepthUsesTheZeroToOneRangeAndLoadKeepsContents)
{
    Ref<Texture> target = MakeTarget(PixelFormatRGBA8Unorm, 8);
    Ref<Texture> depth = MakeTarget(PixelFormatDepth32Float, 8);
    Ref<RenderPipelineState> pipeline = MakePipeline(kColorSource, PixelFormatRGBA8Unorm, PixelFormatDepth32Float);
    ASSERT_TRUE(target && depth && pipeline);
    DepthStencilDescriptor dsDesc;
    // Less is strict: a fragment passes when its depth is below the stored one. After the clear to
    // 1.0, both 0.1 and 0.6 pass.
    dsDesc.depthCompareFunction = CompareFunctionLess;
    dsDesc.depthWriteEnabled = true;
    Ref<DepthStencilState> less = device->NewDepthStencilStateWithDescriptor(dsDesc);
    // z = 0.1 is in front; z = -0.5 is outside Metal's 0..1 range and clipped
    // (GL's -1..1 would keep it in front of everything).
    Ref<Buffer> nearQuad = Quad(-1, -1, 0, 1, 0.1f), farQuad = Quad(-1, -1, 1, 1, 0.6f),
                midQuad = Quad(-1, -1, 1, 1, 0.3f), clipped = Quad(-1, -1, 1, 1, -0.5f);
    Ref<Buffer> green = Color(0, 1, 0, 1), red = Color(1, 0, 0, 1), white = Color(1, 1, 1, 1),
                blue = Color(0, 0, 1, 1);

    // Encodes and commits one pass that draws each pair of vertex and colour buffers in order. The
    // load action is used for colour and depth alike. The pairs hold plain pointers, so the
    // caller's references must outlive the call.
    auto runPass = [&](LoadAction load, const std::vector<std::pair<Buffer*, Buffer*>>& draws) {
        Ref<CommandBuffer> commands = queue->CommandBufferNew();
        RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target;
        pass.colorAttachments[0].loadAction = load;
        pass.colorAttachments[0].storeAction = StoreActionStore;
        pass.depthAttachment.texture = depth;
        pass.depthAttachment.loadAction = load;
        // Used by the clearing pass; when depth is loaded, the stored values stand instead.
        pass.depthAttachment.clearDepth = 1.0;
        Ref<RenderCommandEncoder> encoder = commands->RenderCommandEncoderWithDescriptor(pass);
        encoder->SetRenderPipelineState(pipeline.get());
        encoder->SetDepthStencilState(less.get());
        for (const auto& draw : draws)
        {
            encoder->SetVertexBuffer(draw.first, 0, 1);
            encoder->SetFragmentBuffer(draw.second, 0, 0);
            encoder->DrawPrimitives(PrimitiveTypeTriangle, 0, 6);
        }
        encoder->EndEncoding();
        commands->Commit();
    };
    // The near quad covers the left half at 0.1. The far one covers everything at 0.6 and fails
    // there, since 0.6 is not less than 0.1, so the left stays green and the right turns red.
    runPass(LoadActionClear, {{nearQuad.get(), green.get()}, {farQuad.get(), red.get()}});
    // A second pass loads colour and depth: the middle quad wins only over
    // the far one.
    runPass(LoadActionLoad, {{midQuad.get(), white.get()}, {clipped.get(), blue.get()}});

    const std::vector<uint8_t> pixels = Read(target.get());
    // Columns 0 to 3 are the left half. The middle quad at 0.3 loses to 0.1 here. Were depth
    // mapped from -1..1, the quad at -0.5 would get 0.25 against the near quad's 0.55 and paint
    // this pixel blue.
    EXPECT_EQ(Pixel(pixels, 8, 1, 4)[1], 255); // near quad: green kept
    EXPECT_EQ(Pixel(pixels, 8, 1, 4)[0], 0);
    // On the right 0.3 beats 0.6, so white replaces red. Red alone would not prove this, as the
    // far quad has it too; the green channel checked next tells white from red.
    EXPECT_EQ(Pixel(pixels, 8, 6, 4)[0], 255); // middle quad over the far one: white
    EXPECT_EQ(Pixel(pixels, 8, 6, 4)[1], 255);
}

// Runs the same pass with two store actions, so that the store action is the sole difference
// between the runs.
TEST_F(MetalStandInTest, MultisampleResolveStoresIntoTheResolveTexture)
{
    // The sample count of 4 is given to both the texture and the pipeline, since Metal requires
    // them to match.
    Ref<Texture> msaa = MakeTarget(PixelFormatRGBA8Unorm, 8, TextureType2DMultisample, 4);
    Ref<Texture> resolved = MakeTarget(PixelFormatRGBA8Unorm, 8);
    Ref<RenderPipelineState> pipeline = MakePipeline(kColorSource, PixelFormatRGBA8Unorm, PixelFormatInvalid, 4);
    ASSERT_TRUE(msaa && resolved && pipeline);
    Ref<Buffer> quad = Quad(-1, -1, 1, 1);
    Ref<Buffer> color = Color(0, 1, 0, 1);
    // The plain store has to come first. It expects the resolve texture to hold its initial zeros,
    // and the resolving run fills that texture with green.
    for (StoreAction store : {StoreActionStore, StoreActionMultisampleResolve})
    {
        Ref<CommandBuffer> commands = queue->CommandBufferNew();
        RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = msaa;
        pass.colorAttachments[0].resolveTexture = resolved;
        pass.colorAttachments[0].loadAction = LoadActionClear;
        pass.colorAttachments[0].storeAction = store;
        Ref<RenderCommandEncoder> encoder = commands->RenderCommandEncoderWithDescriptor(pass);
        encoder->SetRenderPipelineState(pipeline.get());
        encoder->SetVertexBuffer(quad.get(), 0, 1);
        encoder->SetFragmentBuffer(color.get(), 0, 0);
        encoder->DrawPrimitives(PrimitiveTypeTriangle, 0, 6);
        encoder->EndEncoding();
        commands->Commit();
        // Without the resolve action the resolve texture is not written.
        EXPECT_EQ(Read(resolved.get())[1], store == StoreActionStore ? 0 : 255);
    }
}

// Uses different values for blue, green and red, so that a swap of channels on upload, sampling or
// readback shows.
TEST_F(MetalStandInTest, TexturesKeepTheirFormatsThroughUploadSamplingAndCopies)
{
    // BGRA bytes in, BGRA bytes out; sampled as colour in the right order.
    Ref<Texture> source = MakeTarget(PixelFormatBGRA8Unorm, 4);
    ASSERT_TRUE(source);
    std::vector<uint8_t> bgra(4 * 4 * 4);
    for (size_t i = 0; i < 16; ++i)
    {
        bgra[i * 4 + 0] = 200; // blue
        bgra[i * 4 + 1] = 100; // green
        bgra[i * 4 + 2] = 50;  // red
        bgra[i * 4 + 3] = 255;
    }
    // The last argument is the length of a source row: 4 texels of 4 bytes, 16.
    source->ReplaceRegion(Region::Make2D(0, 0, 4, 4), 0, bgra.data(), 16);
    // Compares every byte, alpha included, so the round trip must keep the BGRA order in memory.
    EXPECT_EQ(Read(source.get()), bgra);

    Ref<Texture> target = MakeTarget(PixelFormatRGBA8Unorm, 4);
    Ref<RenderPipelineState> pipeline = MakePipeline(kTextureSource, PixelFormatRGBA8Unorm);
    ASSERT_TRUE(target && pipeline);
    // The default sampler will do: all texels of the source are equal, so filtering and addressing
    // cannot alter the colour.
    SamplerDescriptor samplerDesc;
    Ref<SamplerState> sampler = device->NewSamplerStateWithDescriptor(samplerDesc);
    Ref<Buffer> quad = Quad(-1, -1, 1, 1);
    Ref<CommandBuffer> commands = queue->CommandBufferNew();
    RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].loadAction = LoadActionClear;
    Ref<RenderCommandEncoder> encoder = commands->RenderCommandEncoderWithDescriptor(pass);
    encoder->SetRenderPipelineState(pipeline.get());
    encoder->SetVertexBuffer(quad.get(), 0, 1);
    encoder->SetFragmentTexture(source.get(), 0);
    encoder->SetFragmentSamplerState(sampler.get(), 0);
    encoder->DrawPrimitives(PrimitiveTypeTriangle, 0, 6);
    // Must come before the blit encoder is requested, as a command buffer refuses a second encoder
    // while one is open.
    encoder->EndEncoding();
    // A blit copies a 2x2 corner of the drawn target into another texture.
    Ref<Texture> copy = MakeTarget(PixelFormatRGBA8Unorm, 4);
    Ref<BlitCommandEncoder> blit = commands->BlitCommandEncoderNew();
    ASSERT_TRUE(blit);
    // Copies the texels from (2, 2) to (3, 3) into (0, 0) to (1, 1) of the copy. The blit is in
    // the same command buffer as the draw, so it has to see the drawn colour and not the target's
    // earlier contents.
    blit->CopyFromTexture(target.get(), 0, 0, {2, 2, 0}, {2, 2, 1}, copy.get(), 0, 0, {0, 0, 0});
    blit->EndEncoding();
    commands->Commit();

    const std::vector<uint8_t> drawn = Read(target.get());
    // The target is RGBA, so the bytes 200, 100, 50 uploaded as BGRA must come back as 50, 100,
    // 200.
    EXPECT_EQ((std::vector<int>{drawn[0], drawn[1], drawn[2]}), (std::vector<int>{50, 100, 200}));
    const std::vector<uint8_t> copied = Read(copy.get());
    EXPECT_EQ(copied[0], 50);
    EXPECT_EQ(Pixel(copied, 4, 3, 3)[0], 0); // outside the copied corner

    // Formats the stand-in cannot store make no texture.
    EXPECT_FALSE(MakeTarget(PixelFormatPVRTC_RGBA_4BPP, 8));
    EXPECT_FALSE(MakeTarget(PixelFormatInvalid, 8));
}

// Checks two refusals: a pipeline that cannot be built reports why, and a draw that asks for too
// much is dropped while the rest of its pass still runs.
TEST_F(MetalStandInTest, PipelinesRefuseInvalidVertexFormatsAndDrawsReadNoFurtherThanTheirBuffers)
{
    Ref<Error> error;
    // The shader itself is valid, so the helper's compile check passes and the refusal comes from
    // building the pipeline, through the error argument.
    EXPECT_FALSE(MakePipeline(kColorSource, PixelFormatRGBA8Unorm, PixelFormatInvalid, 1, VertexFormatInvalid, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->LocalizedDescription(), "Invalid vertex format");
    // The reason names the shader input concerned, so a caller with several attributes can find
    // the bad one.
    EXPECT_NE(error->LocalizedFailureReason().find("in_pos"), std::string::npos);

    Ref<Texture> target = MakeTarget(PixelFormatRGBA8Unorm, 4);
    Ref<RenderPipelineState> pipeline = MakePipeline(kColorSource, PixelFormatRGBA8Unorm);
    ASSERT_TRUE(target && pipeline);
    Ref<Buffer> quad = Quad(-1, -1, 1, 1);
    Ref<Buffer> color = Color(1, 1, 1, 1);
    const uint16_t indices[] = {0, 1, 2, 3, 4, 5};
    // Six 16-bit indices take 12 bytes; the draw below needs 14.
    Ref<Buffer> indexBuffer = device->NewBufferWithBytes(indices, sizeof(indices), 0);
    Ref<CommandBuffer> commands = queue->CommandBufferNew();
    RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].loadAction = LoadActionClear;
    Ref<RenderCommandEncoder> encoder = commands->RenderCommandEncoderWithDescriptor(pass);
    encoder->SetRenderPipelineState(pipeline.get());
    encoder->SetVertexBuffer(quad.get(), 0, 1);
    encoder->SetFragmentBuffer(color.get(), 0, 0);
    // Seven indices from a buffer of six: skipped.
    encoder->DrawIndexedPrimitives(PrimitiveTypeTriangle, 7, IndexTypeUInt16, indexBuffer.get(), 0);
    encoder->EndEncoding();
    commands->Commit();
    // White was bound as the colour, so a draw that went through would give 255 here.
    EXPECT_EQ(Read(target.get())[0], 0);
    // Compared with zero and not with an earlier reading, so it relies on the count starting at
    // zero for the device made in SetUp and on nothing being drawn before this point.
    EXPECT_EQ(device->GetRunStats().draws, 0u);
}

// Covers the layer's pool of drawables, including the ways it can run out, and the copy of the
// last frame that it keeps for inspection.
TEST_F(MetalStandInTest, LayerHandsOutDrawablesAndKeepsPresentedFrames)
{
    MetalLayer layer;
    EXPECT_FALSE(layer.NextDrawable()); // no device, no size
    layer.SetDevice(device.get());
    layer.SetDrawableSize(4, 2);
    // Held until the end of the test, as it is the drawable presented below.
    Ref<Drawable> first = layer.NextDrawable();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetTexture()->GetPixelFormat(), PixelFormatBGRA8Unorm);
    // Together with the first, these empty the pool of three.
    Ref<Drawable> second = layer.NextDrawable(), third = layer.NextDrawable();
    EXPECT_TRUE(second && third);
    EXPECT_FALSE(layer.NextDrawable()); // all three out
    layer.FailNextDrawable();
    // Dropping the last reference hands the drawable back to the layer, so from here on one is
    // free.
    second = nullptr;
    // Fails although a drawable is free: this is the requested failure. It applies once, and the
    // next call gets the freed drawable.
    EXPECT_FALSE(layer.NextDrawable());
    EXPECT_TRUE(layer.NextDrawable());

    Ref<CommandBuffer> commands = queue->CommandBufferNew();
    RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = first->GetTexture();
    pass.colorAttachments[0].loadAction = LoadActionClear;
    // 0.5 falls between two byte values, 0.5 * 255 = 127.5, which is why the green channel is
    // compared with a tolerance of 1.
    pass.colorAttachments[0].clearColor = {1, 0.5, 0, 1};
    Ref<RenderCommandEncoder> encoder = commands->RenderCommandEncoderWithDescriptor(pass);
    // The pass has no draws; its clear alone makes the picture.
    encoder->EndEncoding();
    // Requested before the commit, which is what carries it out: the count and the frame are
    // checked right after Commit().
    commands->PresentDrawable(first.get());
    commands->Commit();
    EXPECT_EQ(layer.GetPresentCount(), 1u);
    const MetalLayer::Frame& frame = layer.GetLastPresentedFrame();
    // 4 by 2 pixels of 4 bytes make 32. Checked with ASSERT because the lines below index into the
    // vector.
    ASSERT_EQ(frame.pixels.size(), 4u * 2 * 4);
    // The drawable's texture is BGRA, but the kept frame is in RGBA order, so red comes first.
    EXPECT_EQ(frame.pixels[0], 255); // red, as RGBA
    EXPECT_NEAR(frame.pixels[1], 128, 1);
    EXPECT_EQ(frame.pixels[2], 0);
}

// A plain TEST without the fixture: looking up a class name takes no device, so this one also runs
// on machines where the others are skipped.
TEST(MetalStandInClasses, KnowsTheDescriptorClassesByName)
{
    EXPECT_TRUE(HasClassNamed("MTLRenderPassDescriptor"));
    EXPECT_TRUE(HasClassNamed("MTLTextureDescriptor"));
    EXPECT_FALSE(HasClassNamed("MTLComputePipelineDescriptor"));
    EXPECT_FALSE(HasClassNamed(nullptr));
}
} // namespace

// Draws the same squeezed texture with two anisotropy limits and compares one pixel that is black
// or grey depending on the filter.
TEST_F(MetalStandInTest, SamplersFilterAnisotropicallyUpToTheirMaximum)
{
    // A texture squeezed eight to one across: a plain bilinear sample lands
    // between two black texels of each period, an anisotropic one averages
    // the period's two white texels in as well.
    TextureDescriptor desc;
    desc.pixelFormat = PixelFormatRGBA8Unorm;
    // 64 texels across onto 8 pixels is eight to one; 8 rows onto 8 pixels is one to one. The
    // footprint is long in one direction, which is the case anisotropic filtering handles.
    desc.width = 64;
    desc.height = 8;
    Ref<Texture> stripes = device->NewTextureWithDescriptor(desc);
    Ref<RenderPipelineState> pipeline = MakePipeline(kTextureSource, PixelFormatRGBA8Unorm);
    ASSERT_TRUE(stripes && pipeline);
    std::vector<uint8_t> texels(64 * 8 * 4);
    for (size_t y = 0; y < 8; ++y)
        for (size_t x = 0; x < 64; ++x)
        {
            uint8_t* t = &texels[(y * 64 + x) * 4];
            // Each period of eight texels has white at 0 and 1 and black at 2 to 7. The rows are
            // equal, so the vertical direction plays no part.
            t[0] = t[1] = t[2] = x % 8 < 2 ? 255 : 0;
            t[3] = 255;
        }
    stripes->ReplaceRegion(Region::Make2D(0, 0, 64, 8), 0, texels.data(), 64 * 4);
    Ref<Buffer> quad = Quad(-1, -1, 1, 1);
    // Draws into a fresh target each time, so no result carries over, and returns the red value of
    // pixel (4, 4).
    auto drawWith = [&](uint64_t maxAnisotropy)
    {
        SamplerDescriptor samplerDesc;
        // Linear filtering is set for both calls, which leaves the anisotropy limit as the one
        // difference between them.
        samplerDesc.minFilter = samplerDesc.magFilter = SamplerMinMagFilterLinear;
        samplerDesc.maxAnisotropy = maxAnisotropy;
        Ref<SamplerState> sampler = device->NewSamplerStateWithDescriptor(samplerDesc);
        Ref<Texture> target = MakeTarget(PixelFormatRGBA8Unorm, 8);
        Ref<CommandBuffer> commands = queue->CommandBufferNew();
        RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target;
        pass.colorAttachments[0].loadAction = LoadActionClear;
        Ref<RenderCommandEncoder> encoder = commands->RenderCommandEncoderWithDescriptor(pass);
        encoder->SetRenderPipelineState(pipeline.get());
        encoder->SetVertexBuffer(quad.get(), 0, 1);
        encoder->SetFragmentTexture(stripes.get(), 0);
        encoder->SetFragmentSamplerState(sampler.get(), 0);
        encoder->DrawPrimitives(PrimitiveTypeTriangle, 0, 6);
        encoder->EndEncoding();
        commands->Commit();
        return static_cast<int>(Pixel(Read(target.get()), 8, 4, 4)[0]);
    };
    // The centre of pixel 4 is at texel position 4.5 * 8 = 36, the border between texels 35 and
    // 36. They are numbers 3 and 4 of their period, both black, so the bilinear result is exactly
    // 0.
    EXPECT_EQ(drawWith(1), 0);
    // Mesa's GLES contexts filter anisotropically (the GLES device does too).
    EXPECT_GT(drawWith(16), 16) << "the sampler's maximum anisotropy was not applied";
}

namespace
{
// Builds a pass with one colour attachment. Store is set explicitly, since the tests below read or
// load the target after the pass.
RenderPassDescriptor OnePass(Texture* target, LoadAction load, ClearColor clear = {})
{
    RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].loadAction = load;
    pass.colorAttachments[0].storeAction = StoreActionStore;
    pass.colorAttachments[0].clearColor = clear;
    return pass;
}

// Leaves alpha out and widens the bytes to int, so that a failed comparison prints plain numbers.
std::vector<int> Rgb(const uint8_t* p)
{
    return {p[0], p[1], p[2]};
}
} // namespace

// A pass's clear runs when the pass begins, but replaces the target's
// picture only when the pass runs at its commit: whatever is committed
// before it is ordered before it, and readers before it, in other buffers
// or earlier in its own, see the target as it was.
TEST_F(MetalStandInTest, AClearRunAheadOfItsCommitKeepsTheQueuesOrder)
{
    Ref<RenderPipelineState> colors = MakePipeline(kColorSource, PixelFormatRGBA8Unorm);
    Ref<RenderPipelineState> textured = MakePipeline(kTextureSource, PixelFormatRGBA8Unorm);
    ASSERT_TRUE(colors && textured);
    Ref<Buffer> upper = Quad(-1, 0, 1, 1), whole = Quad(-1, -1, 1, 1);
    Ref<Buffer> red = Color(1, 0, 0, 1);
    const std::vector<int> kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};
    // Returns a new target whose green clear is already committed, giving each scenario a known
    // earlier picture to lose or keep.
    auto greenTarget = [&]() {
        Ref<Texture> target = MakeTarget(PixelFormatRGBA8Unorm, 8);
        Ref<CommandBuffer> commands = queue->CommandBufferNew();
        commands->RenderCommandEncoderWithDescriptor(OnePass(target.get(), LoadActionClear, {0, 1, 0, 1}))->EndEncoding();
        commands->Commit();
        return target;
    };

    // An earlier buffer, not committed yet, draws red over the upper half of
    // the target (it loads, so it waits for its commit); a later one clears
    // the target blue. The queue runs them in the order they are committed.
    struct Case
    {
        // Whether the drawing buffer is committed before the clearing one; the two colours are
        // what the target's halves must then show.
        bool drawFirst;
        std::vector<int> top, bottom;
    };
    // Drawing first, the later clear wipes the red and all is blue. Clearing first, the red lands
    // on the blue: the top is red, the bottom blue.
    for (const Case& c : {Case{true, kBlue, kBlue}, Case{false, kRed, kBlue}})
    {
        SCOPED_TRACE(c.drawFirst ? "the drawing buffer committed first" : "the clearing buffer committed first");
        Ref<Texture> target = greenTarget();
        Ref<CommandBuffer> draw = queue->CommandBufferNew();
        // Encoded before the clearing buffer in both cases, so the order of encoding stays fixed
        // and the commits alone decide.
        Ref<RenderCommandEncoder> encoder = draw->RenderCommandEncoderWithDescriptor(OnePass(target.get(), LoadActionLoad));
        encoder->SetRenderPipelineState(colors.get());
        encoder->SetVertexBuffer(upper.get(), 0, 1);
        encoder->SetFragmentBuffer(red.get(), 0, 0);
        encoder->DrawPrimitives(PrimitiveTypeTriangle, 0, 6);
        encoder->EndEncoding();

        // Read after greenTarget(), whose own clearing pass may add to the counter.
        const uint64_t early = device->GetRunStats().earlyClears;
        Ref<CommandBuffer> clear = queue->CommandBufferNew();
        clear->RenderCommandEncoderWithDescriptor(OnePass(target.get(), LoadActionClear, {0, 0, 1, 1}))->EndEncoding();
        // The count goes up with nothing committed, which proves that the clear ran when its pass
        // was encoded. Without this check the test could pass with the early path never taken.
        EXPECT_EQ(device->GetRunStats().earlyClears, early + 1) << "the clear did not run ahead";
        // Nothing committed yet: the target reads as before.
        EXPECT_EQ(Rgb(Pixel(Read(target.get()), 8, 3, 6)), kGreen);

        (c.drawFirst ? draw : clear)->Commit();
        (c.drawFirst ? clear : draw)->Commit();
        const std::vector<uint8_t> pixels = Read(target.get());
        EXPECT_EQ(Rgb(Pixel(pixels, 8, 3, 1)), c.top);
        EXPECT_EQ(Rgb(Pixel(pixels, 8, 3, 6)), c.bottom);
    }

    // A buffer made after the clearing one but committed before it samples
    // the target as it was.
    Ref<Texture> target = greenTarget();
    // Encoded first but committed last, so its blue must stay hidden from the reader below.
    Ref<CommandBuffer> clear = queue->CommandBufferNew();
    clear->RenderCommandEncoderWithDescriptor(OnePass(target.get(), LoadActionClear, {0, 0, 1, 1}))->EndEncoding();
    Ref<Texture> copy = MakeTarget(PixelFormatRGBA8Unorm, 8);
    Ref<SamplerState> sampler = device->NewSamplerStateWithDescriptor(SamplerDescriptor());
    Ref<CommandBuffer> reader = queue->CommandBufferNew();
    Ref<RenderCommandEncoder> encoder = reader->RenderCommandEncoderWithDescriptor(OnePass(copy.get(), LoadActionClear));
    encoder->SetRenderPipelineState(textured.get());
    encoder->SetVertexBuffer(whole.get(), 0, 1);
    encoder->SetFragmentTexture(target.get(), 0);
    encoder->SetFragmentSamplerState(sampler.get(), 0);
    encoder->DrawPrimitives(PrimitiveTypeTriangle, 0, 6);
    encoder->EndEncoding();
    // The reader goes first in the queue and must sample green, even though the blue clear has
    // already run.
    reader->Commit();
    clear->Commit();
    EXPECT_EQ(Rgb(Pixel(Read(copy.get()), 8, 3, 3)), kGreen);
    // Once its own buffer is committed, the blue does become the target's picture.
    EXPECT_EQ(Rgb(Pixel(Read(target.get()), 8, 3, 3)), kBlue);

    // In one buffer: a pass that samples the target, one that clears it
    // blue, one that samples it again, one that clears it red (its spare is
    // taken, so that clear waits for the commit).
    target = greenTarget();
    Ref<Texture> before = MakeTarget(PixelFormatRGBA8Unorm, 8), after = MakeTarget(PixelFormatRGBA8Unorm, 8);
    // Taken after greenTarget(), so that the count below covers the four passes of this frame
    // alone.
    const uint64_t early = device->GetRunStats().earlyClears;
    Ref<CommandBuffer> frame = queue->CommandBufferNew();
    // Adds a pass to the frame that copies the target's colour into another texture, recording
    // what the target shows at that point in the buffer.
    auto sample = [&](Texture* into) {
        Ref<RenderCommandEncoder> e = frame->RenderCommandEncoderWithDescriptor(OnePass(into, LoadActionClear));
        e->SetRenderPipelineState(textured.get());
        e->SetVertexBuffer(whole.get(), 0, 1);
        e->SetFragmentTexture(target.get(), 0);
        e->SetFragmentSamplerState(sampler.get(), 0);
        e->DrawPrimitives(PrimitiveTypeTriangle, 0, 6);
        e->EndEncoding();
    };
    sample(before.get());
    frame->RenderCommandEncoderWithDescriptor(OnePass(target.get(), LoadActionClear, {0, 0, 1, 1}))->EndEncoding();
    sample(after.get());
    frame->RenderCommandEncoderWithDescriptor(OnePass(target.get(), LoadActionClear, {1, 0, 0, 1}))->EndEncoding();
    // The three are the clears of before and after and the blue clear of the target. The red one
    // is the second clear of the target in this buffer and is not counted.
    EXPECT_EQ(device->GetRunStats().earlyClears, early + 3);
    frame->Commit();
    // Each reader sees the clear encoded last before it: green before the blue pass, blue after
    // it. The red remains at the end.
    EXPECT_EQ(Rgb(Pixel(Read(before.get()), 8, 3, 3)), kGreen);
    EXPECT_EQ(Rgb(Pixel(Read(after.get()), 8, 3, 3)), kBlue);
    EXPECT_EQ(Rgb(Pixel(Read(target.get()), 8, 3, 3)), kRed);
}

// The GPU reads what a command buffer uses when the buffer runs: a CPU write
// after a pass whose clear ran ahead ended and before the commit is what the
// commit draws.
TEST_F(MetalStandInTest, ACpuWriteBetweenAClearRunAheadAndItsCommitIsSeen)
{
    Ref<RenderPipelineState> colors = MakePipeline(kColorSource, PixelFormatRGBA8Unorm);
    Ref<RenderPipelineState> textured = MakePipeline(kTextureSource, PixelFormatRGBA8Unorm);
    ASSERT_TRUE(colors && textured);
    Ref<SamplerState> sampler = device->NewSamplerStateWithDescriptor(SamplerDescriptor());
    const std::vector<int> kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};
    enum Write
    {
        // The control case: it shows the picture that the three writes below have to change.
        kNothing,
        kColorBlock,
        kVertices,
        kTexture
    };
    struct Case
    {
        // Which write is made, the name printed in a failure, and the colours expected in the
        // upper and lower half afterwards.
        Write write;
        const char* name;
        std::vector<int> top, bottom;
    };
    const Case kCases[] = {
        {kNothing, "nothing written", kRed, kBlue},
        {kColorBlock, "the colour block rewritten", kGreen, kBlue},
        {kVertices, "the quad moved to the lower half", kBlue, kRed},
        {kTexture, "the sampled texture replaced", kGreen, kGreen},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        Ref<Texture> target = MakeTarget(PixelFormatRGBA8Unorm, 8);
        // The texture case covers the whole target, so both halves must show the new texels. The
        // others cover the upper half and leave blue below.
        Ref<Buffer> quad = c.write == kTexture ? Quad(-1, -1, 1, 1) : Quad(-1, 0, 1, 1);
        Ref<Buffer> color = Color(1, 0, 0, 1);
        Ref<Texture> source = MakeTarget(PixelFormatRGBA8Unorm, 4);
        std::vector<uint8_t> texels(4 * 4 * 4, 0);
        // Sets red and alpha of all 16 texels, so the texture starts red and a missed replacement
        // would show as red.
        for (size_t i = 0; i < 16; ++i)
            texels[i * 4] = texels[i * 4 + 3] = 255;
        source->ReplaceRegion(Region::Make2D(0, 0, 4, 4), 0, texels.data(), 16);

        // A copy of the counters, which stays as it is while the device goes on counting.
        const Device::RunStats before = device->GetRunStats();
        Ref<CommandBuffer> commands = queue->CommandBufferNew();
        Ref<RenderCommandEncoder> encoder =
            commands->RenderCommandEncoderWithDescriptor(OnePass(target.get(), LoadActionClear, {0, 0, 1, 1}));
        // The buffer, texture and sampler below are bound in each case, but the pipeline picked
        // here decides which of them the draw reads.
        encoder->SetRenderPipelineState(c.write == kTexture ? textured.get() : colors.get());
        encoder->SetVertexBuffer(quad.get(), 0, 1);
        encoder->SetFragmentBuffer(color.get(), 0, 0);
        encoder->SetFragmentTexture(source.get(), 0);
        encoder->SetFragmentSamplerState(sampler.get(), 0);
        encoder->DrawPrimitives(PrimitiveTypeTriangle, 0, 6);
        encoder->EndEncoding();
        EXPECT_EQ(device->GetRunStats().earlyClears, before.earlyClears + 1) << "the clear did not run ahead";

        // The temporary vector lives until the end of the statement, so its data is valid during
        // the copy of four floats, 16 bytes.
        if (c.write == kColorBlock)
            std::memcpy(color->Contents(), std::vector<float>{0, 1, 0, 1}.data(), 16);
        if (c.write == kVertices)
            for (int v = 0; v < 6; ++v)
            {
                // Vertices are four floats apart and y is the second of them. Taking 1 away moves
                // the quad from 0..1 to -1..0, the lower half.
                float* y = static_cast<float*>(quad->Contents()) + v * 4 + 1;
                *y -= 1;
            }
        if (c.write == kTexture)
        {
            // Turns the texels from red to green; blue and alpha keep their values.
            for (size_t i = 0; i < 16; ++i)
                texels[i * 4] = 0, texels[i * 4 + 1] = 255;
            source->ReplaceRegion(Region::Make2D(0, 0, 4, 4), 0, texels.data(), 16);
        }
        commands->Commit();
        const std::vector<uint8_t> pixels = Read(target.get());
        EXPECT_EQ(Rgb(Pixel(pixels, 8, 3, 1)), c.top);
        EXPECT_EQ(Rgb(Pixel(pixels, 8, 3, 6)), c.bottom);
        // The pass is counted once, when it runs.
        EXPECT_EQ(device->GetRunStats().draws, before.draws + 1);
        EXPECT_EQ(device->GetRunStats().renderPasses, before.renderPasses + 1);
    }
}
