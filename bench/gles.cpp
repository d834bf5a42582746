// The GLES device on the real driver (Mesa llvmpipe, headless EGL):
//  - draw submission: 10,000 one-triangle draws alternating among 4
//    materials (program, texture, blend and depth state) through the device,
//    against a loop of direct GL calls that sets every state for every draw.
//    "items" is draws; "glcalls/draw" counts the calls made through the call
//    layer (the naive loop makes its calls through the same counter). A
//    glFinish ends each iteration in both, so the driver's work is the same.
//  - buffer churn: 100 dynamic vertex buffers updated each frame for 100
//    frames through the device's pool, against creating a fresh GL buffer
//    for each update; "allocs/iter" and "glbuffers/iter" counted after a
//    warm-up frame (goal: 0 for the pool).
//  - skinning: a mesh of N vertices (position, normal, tangent; 1 or 4 bones
//    each, 32 bones) skinned on the GPU by transform feedback (pose upload,
//    capture, glFinish) against the CPU skinning of the meshes code with the
//    upload of its result into the same kind of vertex buffer and a
//    glFinish. Wall-clock; "items" is vertices.
#include "Platform/eagl/EAGL.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/gfx/gles/GpuProgramGLES.h"
#include "Runtime/gfx/gles/SkinningGLES.h"
#include "Runtime/meshes/SkinnedMeshDeform.h"
#include "bench/AllocationCounter.h"
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
// 10,000 is a multiple of the 4 materials, so each one is drawn 2,500 times per iteration. Both
// draw loops pick material d % kMaterials, so consecutive draws never share a material.
constexpr int kDraws = 10000;
constexpr int kMaterials = 4;
constexpr int kBuffers = 100;
// One iteration of either churn benchmark runs this many frames over kBuffers buffers, which makes
// 100 x 100 = 10,000 updates.
constexpr int kFrames = 100;

// Both stages sit in one source, split by the VERTEX and FRAGMENT defines. The naive loop looks up
// _Color and _MainTex by name, so renaming a uniform here means renaming it there.
const char kProgram[] =
    "!!GLES3\n"
    "#ifdef VERTEX\n#version 300 es\nin vec4 in_POSITION0;\n"
    "void main() { gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0); }\n#endif\n"
    "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nuniform sampler2D _MainTex;\n"
    "uniform vec4 _Color;\nout vec4 c;\nvoid main() { c = _Color * texture(_MainTex, vec2(0.5)); }\n"
    "#endif\n";

// Fits the context query to the untyped function pointer that the glue takes.
void* CurrentContext()
{
    return eagl::EAGLContext::CurrentContext();
}

// One context, one device, a 16 x 16 back buffer, 4 materials.
struct Scene
{
    // Declared before the device, so if no Teardown runs, the reverse order of member destruction
    // still frees the programs and the device before the context.
    std::unique_ptr<eagl::EAGLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;
    GLuint renderbuffer = 0, framebuffer = 0;
    struct Material
    {
        std::unique_ptr<GlslGpuProgramGLES> program;
        // Filled in by the program's constructor in Setup. Its parameter set gives the layout of
        // the values buffer below, and its channel bindings go to DrawBuffers.
        GpuProgramCreationInfo info;
        // The uniform values as the device reads them: the tint at the front, the texture binding
        // in the last bytes of the parameter set's size, then 64 spare zero bytes.
        std::vector<uint8_t> values;
        TextureID texture = 0;
        // The GL name behind the texture ID. The naive loop binds this name, while the device path
        // finds the texture through the binding in the values.
        GLuint textureName = 0;
        const DeviceBlendState* blend = nullptr;
        const DeviceDepthState* depth = nullptr;
        // The naive loop's copy of the same state.
        bool blendOn = false;
        GLenum depthFunc = GL_ALWAYS;
        float color[4];
    } materials[kMaterials];
    VertexBuffer* vertices = nullptr;
    VertexDeclaration* declaration = nullptr;

    // Builds everything both draw benchmarks need, in dependency order: a current context, the
    // glue, the device, the render target, then the geometry and materials. Returns false when
    // there is no context or a program is not supported, and the callers then skip their
    // benchmark.
    bool Setup()
    {
        context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
        if (!context || !eagl::EAGLContext::SetCurrentContext(context.get()))
            return false;
        static GLESContextGlue glue; // the slot holds it
        // The static outlives each scene, so it is put back to its defaults before this scene
        // fills it in.
        glue = GLESContextGlue();
        glue.getCurrentContext = &CurrentContext;
        Service<const GLESContextGlue>::Set(&glue);
        TextureIDMap::Initialize();
        device = std::make_unique<GfxDeviceGLES>();
        device->Init(kGLApiES30);
        const GLEntryPoints& gl = device->GetCallLayer().GL();
        gl.glGenRenderbuffers(1, &renderbuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
        gl.glGenFramebuffers(1, &framebuffer);
        // Has to come before the attach below, which works on whatever framebuffer is bound for
        // drawing at that moment.
        device->GetCallLayer().BindFramebuffer(kGLFramebufferDraw, framebuffer);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        RenderSurfaceGLES color, depth;
        color.width = color.height = depth.width = depth.height = 16;
        color.renderbuffer = renderbuffer;
        color.glFormat = GL_RGBA8;
        // The target has colour only, and no depth renderbuffer is attached. GL passes the depth
        // test when there is no depth buffer, so the depth states cost state changes but reject no
        // pixels.
        depth.flags = kSurfaceNoStorage;
        device->SetBackBufferSurfaces(&color, &depth, framebuffer);

        // Three corners of two floats each, 8 bytes per vertex, which is the stride both draw
        // loops pass. In clip space the triangle covers the lower left half of the 16 x 16 target.
        const float triangle[6] = {-1, -1, 1, -1, -1, 1};
        vertices = device->CreateVertexBuffer();
        device->UpdateVertexBuffer(vertices, 0, 0, sizeof(triangle), triangle, 0);
        VertexChannelsLayout layout = {};
        layout.channels[0] = {0, 0, 0, 2};
        declaration = device->GetVertexDeclaration(layout);
        for (int i = 0; i < kMaterials; ++i)
        {
            Material& m = materials[i];
            m.program = std::make_unique<GlslGpuProgramGLES>(kProgram, m.info);
            if (!m.program->IsSupported())
                return false;
            // Zeroed first, since only the tint and the one texture binding are written below.
            m.values.assign(m.info.paramSet->GetValuesSize() + 64, 0);
            // Red steps through 0.25, 0.5, 0.75 and 1.0, so every material has its own uniform
            // value. The tint is kept twice, in color for the naive loop and in values for the
            // device.
            const float tint[4] = {0.25f * static_cast<float>(i + 1), 0.5f, 0.5f, 1.0f};
            std::memcpy(m.color, tint, sizeof(tint));
            std::memcpy(m.values.data(), tint, sizeof(tint));
            // A texture of a single RGBA pixel. Red is 0, 60, 120 or 180, which stays within a
            // byte for the four materials; a sixth material would pass 255 and wrap.
            const uint8_t pixel[4] = {static_cast<uint8_t>(i * 60), 128, 255, 255};
            m.texture = static_cast<TextureID>(1000 + i);
            device->UploadTexture2D(m.texture, 2, pixel, 4, 1, 1, 4, 1, 0, 0);
            m.textureName =
                static_cast<GLuint>(reinterpret_cast<uintptr_t>(device->GetNativeTexturePointer(m.texture)));
            // The texture binding follows the values in the buffer.
            const GfxTextureBinding binding = {0, -1, m.texture};
            // The bindings fill the end of the values, so their start is the total size less the
            // number of textures times the size of a binding. With the shader's single texture,
            // that is the last binding-sized piece before the 64 spare bytes.
            std::memcpy(m.values.data() + m.info.paramSet->GetValuesSize() -
                            m.info.paramSet->GetTextureParams().size() * sizeof(GfxTextureBinding),
                        &binding, sizeof(binding));
            GfxBlendState blend;
            // Blending depends on i % 2 and the depth function on i < 2, so the four materials
            // cover all four combinations: off/always, on/always, off/lequal, on/lequal. Going
            // round them, blending flips on every draw and the depth function on every second
            // draw.
            m.blendOn = (i % 2) == 1;
            if (m.blendOn)
            {
                // The device's side of the blend the naive loop sets with glBlendFuncSeparate.
                // Change both together, or the two benchmarks no longer draw the same thing.
                blend.srcBlend = blend.srcBlendAlpha = 5;
                blend.dstBlend = blend.dstBlendAlpha = 10;
            }
            m.blend = device->CreateBlendState(blend);
            GfxDepthState depthState;
            depthState.depthWrite = 0;
            // The device's number and the GL constant on the next line describe the same
            // comparison and have to change as a pair.
            depthState.depthFunc = i < 2 ? 8 : 4;
            m.depthFunc = i < 2 ? GL_ALWAYS : GL_LEQUAL;
            m.depth = device->CreateDepthState(depthState);
        }
        GfxRasterState noCull;
        noCull.cullMode = 0;
        // Set once here because no draw changes it; the naive loop likewise disables culling once
        // before its loop.
        device->SetRasterState(device->CreateRasterState(noCull));
        return true;
    }

    // Undoes Setup in reverse. Everything that holds GL objects goes while the context is still
    // current, and the context is destroyed last.
    void Teardown()
    {
        if (device)
        {
            device->DeleteVertexBuffer(vertices);
            for (Material& m : materials)
            {
                device->DeleteTexture(m.texture);
                // The materials are members of the scene and outlive this call. Without the reset,
                // the programs would be destroyed after their device and context were gone.
                m.program.reset();
            }
            CallLayerGLES& gl = device->GetCallLayer();
            uint32_t fb = framebuffer, rb = renderbuffer;
            gl.DeleteFramebuffer(fb);
            gl.DeleteRenderbuffer(rb);
        }
        device.reset();
        // The buffer manager is reached through a free function and not through the device, so it
        // needs its own release, after the device and before the context is unset.
        DestroyBufferManagerGLES();
        Service<const GLESContextGlue>::Set(nullptr);
        eagl::EAGLContext::SetCurrentContext(nullptr);
        context.reset();
    }
};

// Hands the device the full state for every draw and leaves it to the device which GL calls that
// takes. The call counter is read before and after each iteration.
void BM_DeviceDraws(benchmark::State& state)
{
    Scene scene;
    if (!scene.Setup())
    {
        state.SkipWithError("no GL context");
        return;
    }
    GfxDeviceGLES& device = *scene.device;
    VertexStreamSource stream = {scene.vertices, 8};
    DrawBuffersRange range;
    range.vertexCount = 3;
    uint64_t calls = 0;
    for (auto _ : state)
    {
        // The difference also takes in BeginFrame, EndFrame and FinishRendering. Spread over
        // 10,000 draws, they add only a small fraction to "glcalls/draw".
        const uint64_t before = device.GetCallLayer().GetCallCount();
        device.BeginFrame();
        for (int d = 0; d < kDraws; ++d)
        {
            Scene::Material& m = scene.materials[d % kMaterials];
            // The three arrays are indexed by shader type and have to agree: slot 1 carries the
            // program, its parameter set and its values. One program object is enough because it
            // holds both stages.
            GpuProgram* programs[kShaderTypeCount] = {nullptr, m.program.get()};
            const GpuProgramParamSet* sets[kShaderTypeCount] = {nullptr, m.info.paramSet};
            const uint8_t* values[kShaderTypeCount] = {nullptr, m.values.data()};
            device.SetShadersThreadable(programs, sets, values);
            device.SetBlendState(m.blend);
            device.SetDepthState(m.depth);
            device.DrawBuffers(nullptr, &stream, 1, &range, 1, scene.declaration, *m.info.channelBindings);
        }
        device.EndFrame();
        device.FinishRendering();
        calls += device.GetCallLayer().GetCallCount() - before;
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
    state.counters["glcalls/draw"] = static_cast<double>(calls) / static_cast<double>(state.iterations() * kDraws);
    scene.Teardown();
}

// Builds the same scene as the device benchmark, then draws it with plain GL calls, using the
// device only for its objects and its call layer.
void BM_NaiveGLDraws(benchmark::State& state)
{
    Scene scene;
    if (!scene.Setup())
    {
        state.SkipWithError("no GL context");
        return;
    }
    CallLayerGLES& layer = scene.device->GetCallLayer();
    // Read once, since nothing in the loop updates the vertex buffer.
    const GLuint buffer = GfxDeviceGLES::GetBufferName(scene.vertices);
    GLint colorLocation[kMaterials], textureLocation[kMaterials];
    for (int i = 0; i < kMaterials; ++i)
    {
        const GLuint program = scene.materials[i].program->GetProgramName();
        // Uniform locations belong to a linked program, so each material needs its own pair. They
        // are looked up here to keep the lookups out of the measured loop.
        colorLocation[i] = layer.GL().glGetUniformLocation(program, "_Color");
        textureLocation[i] = layer.GL().glGetUniformLocation(program, "_MainTex");
    }
    // Framebuffer, viewport and culling are the same for all materials, so they are set once and
    // stay out of the per-draw count.
    layer.GL().glBindFramebuffer(GL_FRAMEBUFFER, scene.framebuffer);
    layer.GL().glViewport(0, 0, 16, 16);
    layer.GL().glDisable(GL_CULL_FACE);
    uint64_t calls = 0;
    for (auto _ : state)
    {
        const uint64_t before = layer.GetCallCount();
        for (int d = 0; d < kDraws; ++d)
        {
            const int i = d % kMaterials;
            const Scene::Material& m = scene.materials[i];
            const GLEntryPoints& gl = layer.GL();
            // Nothing is compared with the previous draw, so even settings shared by all the
            // materials are sent again. A draw issues 16 GL calls with blending on and 14 with it
            // off, 15 on average.
            layer.GL().glUseProgram(m.program->GetProgramName());
            layer.GL().glUniform4fv(colorLocation[i], 1, m.color);
            // Unit 0 here has to match the unit activated on the next line, since the texture is
            // bound to the active unit.
            layer.GL().glUniform1i(textureLocation[i], 0);
            layer.GL().glActiveTexture(GL_TEXTURE0);
            layer.GL().glBindTexture(GL_TEXTURE_2D, m.textureName);
            layer.GL().glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            if (m.blendOn)
            {
                layer.GL().glEnable(GL_BLEND);
                layer.GL().glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA,
                                               GL_ONE_MINUS_SRC_ALPHA);
                layer.GL().glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            }
            else
                layer.GL().glDisable(GL_BLEND);
            layer.GL().glEnable(GL_DEPTH_TEST);
            layer.GL().glDepthFunc(m.depthFunc);
            layer.GL().glDepthMask(GL_FALSE);
            layer.GL().glBindBuffer(GL_ARRAY_BUFFER, buffer);
            layer.GL().glEnableVertexAttribArray(0);
            // The null pointer means offset 0 in the buffer bound to GL_ARRAY_BUFFER, so the bind
            // above has to come first.
            layer.GL().glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
            gl.glDrawArrays(GL_TRIANGLES, 0, 3);
            ++calls; // the draw itself went through the table read above
        }
        layer.GL().glFinish();
        calls += layer.GetCallCount() - before;
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
    state.counters["glcalls/draw"] = static_cast<double>(calls) / static_cast<double>(state.iterations() * kDraws);
    // The device's shadow no longer matches GL.
    scene.device->InvalidateState();
    scene.Teardown();
}

// Updates every buffer through the device each frame and counts heap allocations and new GL
// buffers once the pool has settled.
void BM_PoolBufferChurn(benchmark::State& state)
{
    Scene scene;
    if (!scene.Setup())
    {
        state.SkipWithError("no GL context");
        return;
    }
    GfxDeviceGLES& device = *scene.device;
    std::vector<VertexBuffer*> buffers(kBuffers);
    for (VertexBuffer*& b : buffers)
        b = device.CreateVertexBuffer();
    std::vector<uint8_t> data(1024, 7);
    // One frame: update all the buffers, mark their storage as used, end the frame. The storage is
    // fetched after the update and not kept between frames, so the mark lands on what the buffer
    // holds now.
    auto frame = [&]
    {
        for (VertexBuffer* b : buffers)
            device.UpdateVertexBuffer(b, 1, 0, data.size(), data.data(), 0);
        // The buffers are drawn from this frame: mark them used.
        for (VertexBuffer* b : buffers)
            static_cast<VertexBufferGLES*>(b)->impl.GetStorage()->MarkUsed();
        device.EndFrame();
    };
    // These eight frames run before any counting, so the buffers and allocations needed to get
    // going are left out of the counters.
    for (int warm = 0; warm < 8; ++warm)
        frame();
    long allocations = 0;
    uint64_t created = 0;
    for (auto _ : state)
    {
        // The manager's count is a running total, so each iteration adds only its own difference.
        const uint64_t before = GetBufferManagerGLES().GetCreatedCount();
        g_Allocations = 0;
        // Counting covers just the frames, which keeps the benchmark library's own allocations out
        // of the result.
        StartCounting();
        for (int f = 0; f < kFrames; ++f)
            frame();
        StopCounting();
        allocations += g_Allocations.load();
        created += GetBufferManagerGLES().GetCreatedCount() - before;
    }
    // The rate is per iteration of 100 frames: a value of 1 means one allocation in 10,000 buffer
    // updates.
    state.counters["allocs/iter"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["glbuffers/iter"] = static_cast<double>(created) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kFrames * kBuffers);
    for (VertexBuffer* b : buffers)
        device.DeleteVertexBuffer(b);
    scene.Teardown();
}

// The peer of the pool: the same 1024 bytes per update, but each update deletes the old GL buffer
// and creates a new one.
void BM_FreshBufferChurn(benchmark::State& state)
{
    Scene scene;
    if (!scene.Setup())
    {
        state.SkipWithError("no GL context");
        return;
    }
    CallLayerGLES& gl = scene.device->GetCallLayer();
    std::vector<uint8_t> data(1024, 7);
    std::vector<uint32_t> names(kBuffers, 0);
    long allocations = 0;
    uint64_t created = 0;
    for (auto _ : state)
    {
        g_Allocations = 0;
        StartCounting();
        for (int f = 0; f < kFrames; ++f)
            for (uint32_t& name : names)
            {
                // The names carry over between iterations, so only the first 100 updates of the
                // run find a zero here. After that, every create is paired with a delete.
                if (name != 0)
                    gl.DeleteBuffer(name);
                name = gl.CreateBuffer(kGLBufferArray, data.size(), data.data(), GL_DYNAMIC_DRAW);
                ++created;
            }
        StopCounting();
        allocations += g_Allocations.load();
    }
    for (uint32_t& name : names)
        gl.DeleteBuffer(name);
    state.counters["allocs/iter"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["glbuffers/iter"] = static_cast<double>(created) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kFrames * kBuffers);
    scene.Teardown();
}
// ---- skinning ----------------------------------------------------------------------------------------
struct SkinScene
{
    Scene scene;
    std::vector<float> vertices; // position, normal, tangent: 40 bytes
    // One record per vertex: a 4-byte bone index with one bone, or 32 bytes with four bones (four
    // float weights, then four indices).
    std::vector<uint8_t> influences;
    std::vector<Matrix4x4f> bones;
    VertexBuffer* source = nullptr;
    VertexBuffer* skin = nullptr;
    // Gets no data in Setup. The GPU benchmark passes it as the skinning output, and the CPU
    // benchmark uploads its result into it.
    VertexBuffer* out = nullptr;
    int count = 0, influencesPerVertex = 0;

    // Makes the input for both skinning benchmarks, so equal arguments give the CPU and the GPU
    // the same vertices, influences and bones.
    bool Setup(int vertexCount, int perVertex)
    {
        if (!scene.Setup())
            return false;
        count = vertexCount;
        influencesPerVertex = perVertex;
        // The fixed seed repeats the same vertices in every run, which keeps timings comparable.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        // Ten floats per vertex: 3 for the position, 3 for the normal, 4 for the tangent.
        vertices.resize(static_cast<size_t>(count) * 10);
        for (float& v : vertices)
            v = unit(random);
        const size_t element = perVertex == 1 ? 4 : 32;
        influences.resize(element * static_cast<size_t>(count));
        for (int v = 0; v < count; ++v)
        {
            uint8_t* p = influences.data() + element * static_cast<size_t>(v);
            if (perVertex == 1)
            {
                // Spreads the vertices evenly over the 32 bones: vertex 33 uses bone 1.
                const int32_t index = v % 32;
                std::memcpy(p, &index, 4);
                continue;
            }
            // The weights add up to 1, so the blend of the four bones keeps its scale.
            const float w[4] = {0.4f, 0.3f, 0.2f, 0.1f};
            // The offsets 0, 7, 13 and 21 stay distinct modulo 32, so a vertex always blends four
            // different bones: vertex 30 gets 30, 5, 11 and 19.
            const int32_t index[4] = {v % 32, (v + 7) % 32, (v + 13) % 32, (v + 21) % 32};
            std::memcpy(p, w, 16);
            std::memcpy(p + 16, index, 16);
        }
        bones.assign(32, Matrix4x4f(Matrix4x4f::IdentityTag()));
        // Starts from identity matrices and changes one element, from 0 for the first bone to 0.31
        // for the last, so the bones differ from each other.
        for (int b = 0; b < 32; ++b)
            bones[static_cast<size_t>(b)].m_Data[12] = 0.01f * static_cast<float>(b);
        GfxDeviceGLES& device = *scene.device;
        source = device.CreateVertexBuffer();
        device.UpdateVertexBuffer(source, 0, 0, vertices.size() * 4, vertices.data(), 0);
        skin = device.CreateVertexBuffer();
        device.UpdateVertexBuffer(skin, 0, 0, influences.size(), influences.data(), 0);
        out = device.CreateVertexBuffer();
        return true;
    }
    void Teardown()
    {
        if (scene.device)
        {
            // The skinning programs are released apart from the scene, and this has to happen
            // before scene.Teardown destroys the device and the context.
            ReleaseSkinningProgramsGLES();
            for (VertexBuffer* b : {source, skin, out})
                scene.device->DeleteVertexBuffer(b);
        }
        scene.Teardown();
    }
};

// Takes the vertex count and the bones per vertex from the benchmark's arguments. Each iteration
// uploads the pose, skins on the GPU and waits for the driver.
void BM_GPUSkinning(benchmark::State& state)
{
    SkinScene s;
    if (!s.Setup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))))
    {
        state.SkipWithError("no GL context");
        return;
    }
    GfxDeviceGLES& device = *s.scene.device;
    GPUSkinPoseBuffer* poses = device.CreateGPUSkinPoseBuffer();
    const uint32_t channels = kSkinChannelPosition | kSkinChannelNormal | kSkinChannelTangent;
    for (auto _ : state)
    {
        device.UpdateSkinPoseBuffer(poses, s.bones.data(), 32);
        device.SkinOnGPU(s.source, s.skin, s.out, poses, s.count, s.influencesPerVertex, channels, true);
        device.GetCallLayer().GL().glFinish();
        // This loop never calls EndFrame, so the buffer code's frame is moved on by hand. The CPU
        // benchmark does the same to keep the two loops alike.
        AdvanceBufferFrameGLES();
    }
    state.SetItemsProcessed(state.iterations() * s.count);
    device.DeleteGPUSkinPoseBuffer(poses);
    s.Teardown();
}

void BM_CPUSkinning(benchmark::State& state)
{
    SkinScene s;
    if (!s.Setup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))))
    {
        state.SkipWithError("no GL context");
        return;
    }
    GfxDeviceGLES& device = *s.scene.device;
    // Has room for four floats past the last vertex. The upload uses the size of the source
    // vertices, so these extra floats are not sent.
    std::vector<float> skinned(s.vertices.size() + 4);
    SkinMeshInfo info = {};
    // The info holds raw pointers into s and skinned, so neither may be resized or destroyed while
    // the loop runs.
    info.bonesPerVertex = s.influencesPerVertex;
    info.boneInfluences = s.influences.data();
    info.boneCount = 32;
    info.source = s.vertices.data();
    info.destination = skinned.data();
    // The layout SkinScene builds: position at 0, normal after 3 floats at 12, tangent after 6
    // floats at 24, and 40 bytes in all.
    info.inStride = info.outStride = 40;
    info.normalOffset = 12;
    info.tangentOffset = 24;
    info.hasNormals = info.hasTangents = true;
    info.vertexCount = s.count;
    info.boneMatrices = s.bones.data();
    for (auto _ : state)
    {
        SkinVertices(info);
        // The upload belongs to the measured work, because the GPU path leaves its result in a
        // vertex buffer too. For 10,000 vertices it is 400,000 bytes.
        device.UpdateVertexBuffer(s.out, 1, 0, s.vertices.size() * 4, skinned.data(), 0);
        device.GetCallLayer().GL().glFinish();
        AdvanceBufferFrameGLES();
    }
    state.SetItemsProcessed(state.iterations() * s.count);
    s.Teardown();
}
} // namespace

BENCHMARK(BM_DeviceDraws)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveGLDraws)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolBufferChurn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshBufferChurn)->Unit(benchmark::kMillisecond);
// The arguments are the vertex count and the bones per vertex. Real time is used because the
// driver's work may run on threads that the main thread's CPU time leaves out.
BENCHMARK(BM_GPUSkinning)
    ->Args({10000, 1})
    ->Args({10000, 4})
    ->Args({100000, 4})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
// Keep these arguments the same as the GPU rows above, so that every row has a counterpart.
BENCHMARK(BM_CPUSkinning)
    ->Args({10000, 1})
    ->Args({10000, 4})
    ->Args({100000, 4})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
int main(int argc, char** argv)
{
    // The default program has no pairs and no set-up hook; each benchmark here builds and tears
    // down its own scene.
    return RunBenchmarkProgram(argc, argv, BenchProgram{});
}
