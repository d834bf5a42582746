// Shaders and materials:
//  - Material::SetPass of "Sprites-Default" with a warm variant cache, on the
//    GLES device over the real driver (Mesa llvmpipe, headless EGL) and on the
//    recording device: time per call, "probes/iter" of the variant cache
//    (must read 2: one per stage program) and "allocs/iter"; peer: the device
//    calls SetPass ends in, made directly on the same device with the same
//    prepared values and state objects.
//  - Parsing and building a shader of 64 keyword variants x 2 passes; beside
//    it the parse alone.
//  - Splitting a keyword string of 1,983 characters (names registered):
//    "allocs/iter" must read 0; peer: splitting into std::string pieces and
//    looking each up in a std::map of 128 names.
#include "Platform/eagl/EAGL.h"
#include "core/log/LogAssert.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GpuProgram.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/gfx/gles/GpuProgramGLES.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderRuntime.h"
#include "bench/AllocationCounter.h"
#include "bench/support/BenchMain.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tools/databuild/ShaderContent.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using velto::test::RecordingGfxDevice;

// A GpuProgram that does nothing when applied, so a SetPass on the recording device measures the
// engine's own work and not a driver's. ApplyGpuProgram ignores its parameter set and values.
class BenchProgram : public GpuProgram
{
public:
    BenchProgram() { m_ImplType = 6; }
    void ApplyGpuProgram(const GpuProgramParamSet&, const uint8_t*) override {}
};

// The factory that Device() installs for GLSL programs. It ignores the source text and creation
// info and compiles nothing, so the build benchmark on that device holds no shader compiler time.
// The new program is handed over as a raw pointer and nothing here keeps a copy.
GpuProgram* MakeBenchProgram(const char*, GpuProgramCreationInfo&)
{
    return new BenchProgram();
}

// Console hook that drops each message, so engine output neither mixes with the benchmark report
// nor adds printing time to it.
int QuietConsole(int, const char*, va_list)
{
    return 0;
}

void StartEngine()
{
    // The static's initializer runs once per process, however many benchmarks call this. Both
    // device functions call it first, because the shaders and materials made later need their
    // classes registered.
    static const bool started = [] {
        StartObjectModelClasses();
        SetConsoleHook(&QuietConsole);
        return true;
    }();
    (void)started;
}

// Each benchmark makes its device current with the programs and capabilities
// that go with it; shaders are built after that.
RecordingGfxDevice& Device()
{
    StartEngine();
    // The capabilities are global and GLESDevice() overwrites them with its own. This copy, filled
    // when the device is first made, lets every later call put back the set that belongs to the
    // recording device.
    static GfxCaps s_Caps;
    static RecordingGfxDevice* device = [] {
        GfxCaps& caps = GetGfxCaps();
        caps.shaderRendererNames[0] = "gles3 ";
        caps.shaderRendererNameCount = 1;
        caps.hasSeparateAlphaBlend = true;
        s_Caps = caps;
        auto* d = new RecordingGfxDevice();
        // Recording is off so that the calls of a long timed loop are not logged, which would add
        // time and allocations to the numbers being measured.
        d->recordCalls = false;
        return d;
    }();
    // Capabilities, program factory and both device slots are set on every call, not just the
    // first, since a GLES benchmark may have run in between. They must change together: a shader
    // built with one device's factory and capabilities does not belong on the other device.
    GetGfxCaps() = s_Caps;
    SetGpuProgramFactory(kGpuProgramFactoryGLSL, &MakeBenchProgram);
    SetGfxDevice(device);
    SetRealGfxDevice(device);
    return *device;
}

void* CurrentEAGLContext()
{
    return eagl::EAGLContext::CurrentContext();
}

// The GLES device on a 16 x 16 off-screen target; null without a driver.
GfxDeviceGLES* GLESDevice()
{
    StartEngine();
    // Everything the GLES device needs to stay alive. It is allocated once and never deleted, so
    // no GL object is torn down by static destructors at exit. A null device marks a setup that
    // failed.
    struct World
    {
        std::unique_ptr<eagl::EAGLContext> context;
        std::unique_ptr<GfxDeviceGLES> device;
        GfxCaps caps;
        RenderSurfaceGLES color, depth;
    };
    // Setup runs once and its result is kept. Each early return leaves the device null, so a
    // failed attempt is not repeated and each later call returns null as well, which the GLES
    // benchmarks turn into a skip.
    static World* world = [] {
        World* w = new World();
        if (!eagl::IsAvailable())
            return w;
        w->context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
        // The context has to be current before the device is initialized and before any GL call
        // below, because GL functions act on the calling thread's current context.
        if (!w->context || !eagl::EAGLContext::SetCurrentContext(w->context.get()))
            return w;
        static GLESContextGlue glue; // the slot holds it
        glue = GLESContextGlue();
        glue.getCurrentContext = &CurrentEAGLContext;
        Service<const GLESContextGlue>::Set(&glue);
        TextureIDMap::Initialize();
        auto device = std::make_unique<GfxDeviceGLES>();
        if (!device->Init(kGLApiES30))
            return w;
        const GLEntryPoints& gl = device->GetCallLayer().GL();
        GLuint renderbuffer = 0, framebuffer = 0;
        gl.glGenRenderbuffers(1, &renderbuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
        gl.glGenFramebuffers(1, &framebuffer);
        // In OpenGL ES 3 the GL_FRAMEBUFFER target means the draw framebuffer, so binding to the
        // draw slot here is what makes the attachment call below reach this framebuffer.
        device->GetCallLayer().BindFramebuffer(kGLFramebufferDraw, framebuffer);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        w->color.width = w->color.height = w->depth.width = w->depth.height = 16;
        w->color.renderbuffer = renderbuffer;
        w->color.glFormat = GL_RGBA8;
        // No depth renderbuffer is created or attached. The depth surface has the size of the
        // color one, 16 x 16, but is flagged as having no storage behind it.
        w->depth.flags = kSurfaceNoStorage;
        device->SetBackBufferSurfaces(&w->color, &w->depth, framebuffer);
        // The copy is taken after Init and before the device is published, and is what later calls
        // restore when the recording device has been current in the meantime.
        w->caps = GetGfxCaps();
        w->device = std::move(device);
        return w;
    }();
    if (world->device == nullptr)
        return nullptr;
    GetGfxCaps() = world->caps;
    SetGpuProgramFactory(kGpuProgramFactoryGLSL, &CreateGlslGpuProgramGLES);
    SetGfxDevice(world->device.get());
    SetRealGfxDevice(world->device.get());
    return world->device.get();
}

// Makes a shader from source text on the device that is current, so Device() or GLESDevice() must
// have been called before. The caller owns the result and frees it with DestroySingleObject. The
// text goes in as a C string and so ends at its first null character.
Shader* MakeShader(const std::string& text)
{
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    shader->SetScript(EngineString(text.c_str()));
    return shader;
}

// The warm SetPass loop on whichever device is current.
void RunMaterialSetPass(benchmark::State& state)
{
    Shader* shader = MakeShader(databuild::FindBuiltinShaderSource("Sprites-Default.shader"));
    if (!shader->IsSupported())
    {
        state.SkipWithError("Sprites-Default is not supported on this device");
        DestroySingleObject(shader);
        return;
    }
    Material* material = Material::CreateMaterial(shader, 0);
    ShaderPassContext& context = GetSharedPassContext();
    material->SetPass(0, context); // makes the variants and fills the caches
    // Pass 0 is the one SetPass is called with, so these are the programs whose caches the loop
    // probes. The reference points into the shader's runtime and must not be used once the shader
    // is destroyed.
    Prismel::PassState& pass = shader->GetRuntime()->GetActiveSubShader().passes[0]->state;
    // The probe counters are set to zero after the warm-up call, so its cache misses are not
    // counted. Slots without a program are null and are skipped here and in the sum below.
    uint64_t probes = 0;
    for (Prismel::Program* p : pass.programs)
        if (p != nullptr)
            p->GetCache().probes = 0;
    long iterations = 0;
    // The allocation count starts after the shader, the material and the first SetPass, and stops
    // before the counters are stored, since all of these may allocate. Only the loop is meant to
    // be counted.
    g_Allocations = 0;
    StartCounting();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(material->SetPass(0, context));
        ++iterations;
    }
    StopCounting();
    for (Prismel::Program* p : pass.programs)
        if (p != nullptr)
            probes += p->GetCache().probes;
    // Both counters are totals divided by the iterations counted by hand: 1,000 calls with 2,000
    // probes read 2. A fraction would mean that only some of the calls probed or allocated.
    state.counters["probes/iter"] = static_cast<double>(probes) / static_cast<double>(iterations);
    state.counters["allocs/iter"] = static_cast<double>(g_Allocations.load()) / static_cast<double>(iterations);
    DestroySingleObject(material);
    DestroySingleObject(shader);
}

// The device calls SetPass ends in, made directly with the variants, values
// and state objects SetPass prepared.
void RunDirectDeviceCalls(benchmark::State& state, GfxThreadableDevice& device)
{
    Shader* shader = MakeShader(databuild::FindBuiltinShaderSource("Sprites-Default.shader"));
    if (!shader->IsSupported())
    {
        state.SkipWithError("Sprites-Default is not supported on this device");
        DestroySingleObject(shader);
        return;
    }
    Material* material = Material::CreateMaterial(shader, 0);
    ShaderPassContext& context = GetSharedPassContext();
    // One full SetPass first, so that the variants exist before they are picked out and used
    // directly below.
    material->SetPass(0, context);
    Prismel::PassState& pass = shader->GetRuntime()->GetActiveSubShader().passes[0]->state;
    Prismel::ProgramVariant* variants[6];
    pass.SelectVariants(shader, *shader->GetRuntime()->GetActiveSubShader().passes[0], variants, context);
    // A slot for which no variant was selected keeps null in all three arrays, so index i means
    // the same program in each of them.
    GpuProgram* programs[6] = {};
    const GpuProgramParamSet* params[6] = {};
    const uint8_t* values[6] = {};
    alignas(16) uint8_t buffer[6][1024] = {};
    for (int i = 0; i < 6; ++i)
        if (variants[i] != nullptr)
        {
            programs[i] = variants[i]->gpuProgram;
            params[i] = &variants[i]->params;
            // Each program has 1,024 bytes for its values. A larger parameter set ends the
            // benchmark with an error instead of giving the device a pointer to a buffer that is
            // too small.
            if (params[i]->GetValuesSize() > sizeof(buffer[i]))
            {
                state.SkipWithError("parameter values larger than the peer's buffer");
                DestroySingleObject(material);
                DestroySingleObject(shader);
                return;
            }
            values[i] = buffer[i];
        }
    const Prismel::PassStateBlock& block = pass.blocks[0];
    for (auto _ : state)
    {
        // The programs with their parameters, then the four state objects, and nothing else.
        // Variant selection and the buffers are prepared outside the loop, so the gap between this
        // and SetPass is what the material layer costs.
        device.SetShadersThreadable(programs, params, values);
        device.SetBlendState(block.blend);
        device.SetDepthState(block.depth);
        device.SetRasterState(block.raster);
        device.SetStencilState(block.stencil, 0);
        benchmark::ClobberMemory();
    }
    DestroySingleObject(material);
    DestroySingleObject(shader);
}

void BM_MaterialSetPass_GLES(benchmark::State& state)
{
    // Without a driver the benchmark reports a skip and returns before any shader is made, so the
    // rest of the program still runs.
    if (GLESDevice() == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3 driver");
        return;
    }
    RunMaterialSetPass(state);
}
BENCHMARK(BM_MaterialSetPass_GLES);

void BM_SetPassPeer_GLESDirectDeviceCalls(benchmark::State& state)
{
    GfxDeviceGLES* device = GLESDevice();
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3 driver");
        return;
    }
    RunDirectDeviceCalls(state, *device);
}
BENCHMARK(BM_SetPassPeer_GLESDirectDeviceCalls);

void BM_MaterialSetPass_WarmCache(benchmark::State& state)
{
    Device();
    RunMaterialSetPass(state);
}
BENCHMARK(BM_MaterialSetPass_WarmCache);

void BM_SetPassPeer_DirectDeviceCalls(benchmark::State& state)
{
    RunDirectDeviceCalls(state, Device());
}
BENCHMARK(BM_SetPassPeer_DirectDeviceCalls);

// Builds the shader source for the two parse benchmarks. The six low bits of i choose ON or OFF
// for six keyword pairs, which gives 64 different sets: i = 5 has bits 0 and 2 set, so it names
// BENCH_ON_0, BENCH_OFF_1, BENCH_ON_2 and OFF for 3 to 5. The list is used for both the vertex and
// the fragment program, and the pass appears twice, so the text holds 64 x 2 x 2 = 256 SubProgram
// blocks.
std::string VariantShaderText()
{
    std::string subPrograms;
    for (int i = 0; i < 64; ++i)
    {
        std::string keywords;
        for (int bit = 0; bit < 6; ++bit)
            keywords += "\"" + std::string((i >> bit) & 1 ? "BENCH_ON_" : "BENCH_OFF_") + std::to_string(bit) + "\" ";
        subPrograms += "SubProgram \"gles3 \" { Keywords { " + keywords +
                       "} Bind \"vertex\" Vertex Vector 0 [_Color] SetTexture 0 [_MainTex] 2D 0 \"!!GLES3#version 300 es\n"
                       "#ifdef VERTEX\nvoid main() {}\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n\" }\n";
    }
    std::string pass = "Pass { Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Program \"vp\" { " + subPrograms +
                       "} Program \"fp\" { " + subPrograms + "} }\n";
    return "Shader \"Bench/Variants\" { Properties { _Color (\"c\", Color) = (1,1,1,1) _MainTex (\"t\", 2D) = "
           "\"white\" {} } SubShader { " +
           pass + pass + "} }";
}

void BM_ParseAndBuild64Variants2Passes(benchmark::State& state)
{
    Device();
    const std::string text = VariantShaderText();
    for (auto _ : state)
    {
        Shader* shader = MakeShader(text);
        // The runtime is fetched inside the timed part, so work left until this call would be
        // measured too. Destroying the shader is kept out by the pause below.
        benchmark::DoNotOptimize(shader->GetRuntime());
        state.PauseTiming();
        DestroySingleObject(shader);
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_ParseAndBuild64Variants2Passes)->Unit(benchmark::kMillisecond);

void BM_ParseOnly64Variants2Passes(benchmark::State& state)
{
    Device();
    const std::string text = VariantShaderText();
    for (auto _ : state)
    {
        // A new error list per iteration keeps messages from piling up across parses. No Shader
        // object is made here, so the difference from the benchmark above is the cost of building.
        ShaderErrors errors;
        benchmark::DoNotOptimize(Prismel::ParseShaderText(text.c_str(), text.size(), kGfxRendererOpenGLES3x, errors));
    }
}
BENCHMARK(BM_ParseOnly64Variants2Passes)->Unit(benchmark::kMillisecond);

// Cycles through 60 names until the text is long enough, then cuts it to exactly 1,983 characters.
// One cycle is 10 x 10 + 50 x 11 = 650 characters, so three cycles and three more names make
// 1,980, and the cut leaves "KEY" as the last piece.
std::string LongKeywordString()
{
    std::string text;
    for (int i = 0; text.size() < 1983; ++i)
        text += "KEYWORD_" + std::to_string(i % 60) + " ";
    text.resize(1983);
    return text;
}

void BM_SplitKeywordString1983(benchmark::State& state)
{
    Device();
    const std::string text = LongKeywordString();
    ShaderKeywordSet set;
    ParseShaderKeywordString(text, set); // registers the names once
    long iterations = 0;
    g_Allocations = 0;
    StartCounting();
    for (auto _ : state)
    {
        ParseShaderKeywordString(text.c_str(), set);
        benchmark::DoNotOptimize(set);
        ++iterations;
    }
    StopCounting();
    state.counters["allocs/iter"] = static_cast<double>(g_Allocations.load()) / static_cast<double>(iterations);
    state.counters["keywords"] = ShaderKeywordSetCount(set);
}
BENCHMARK(BM_SplitKeywordString1983);

void BM_SplitPeer_StdStringPieces(benchmark::State& state)
{
    const std::string text = LongKeywordString();
    // The same lookups: each piece's index in an ordered name table.
    std::map<std::string, int> table;
    // 60 names match those in the string and 68 others fill the table up to 128, so each lookup
    // searches a map of realistic depth. The map is built outside the timing.
    for (int i = 0; i < 128; ++i)
        table.emplace(i < 60 ? "KEYWORD_" + std::to_string(i) : "OTHER_" + std::to_string(i), i);
    for (auto _ : state)
    {
        uint64_t words[2] = {0, 0};
        // The list is new in each iteration, so its growth and the string copies are part of the
        // measured time.
        std::vector<std::string> pieces;
        size_t start = 0;
        while (start < text.size())
        {
            const size_t space = text.find(' ', start);
            const size_t end = space == std::string::npos ? text.size() : space;
            // Two spaces in a row give an empty piece, which is dropped. The cut-off "KEY" at the
            // end becomes a piece, but is not in the table and sets no bit.
            if (end > start)
            {
                pieces.emplace_back(text, start, end - start);
                auto it = table.find(pieces.back());
                if (it != table.end())
                    words[it->second >> 6] |= uint64_t(1) << (it->second & 63);
            }
            // Steps over the space. After the last piece end is the text's size, so start goes
            // past it and the loop ends.
            start = end + 1;
        }
        benchmark::DoNotOptimize(words);
    }
}
BENCHMARK(BM_SplitPeer_StdStringPieces);
// Pairs are named by the exact benchmark names, so renaming a function above means changing its
// string here. The last pair leaves out the fourth value and gets that field's default.
const BenchPair kPairs[] = {
    {"SetPass, GLES", "BM_MaterialSetPass_GLES", "BM_SetPassPeer_GLESDirectDeviceCalls", 1.5},
    {"SetPass, recording device", "BM_MaterialSetPass_WarmCache", "BM_SetPassPeer_DirectDeviceCalls", 1.5},
    {"keyword split", "BM_SplitKeywordString1983", "BM_SplitPeer_StdStringPieces"},
};
} // namespace

// No setup function is needed: each benchmark that uses a device creates it on first use.
int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgramWithPairs(kPairs));
}
