// The sample scene's CPU per frame, every thread of the process counted (the
// GL driver's rasterizer threads are most of it), over 300 frames after the
// throw, at two screen sizes. Engine: the player itself, headless with
// --fixed-fps on a sample Data folder the data builder writes at start-up
// (the build's own Data folder holds the game), as the README runs the
// sample scene but without capture; its CPU is the
// kernel's account of the child process, and a run of only the first frames
// is taken off so start-up and shutdown drop out. Peer: the same picture
// (sky, lit valley mesh, ball, target, wind area, clouds) drawn with plain GL
// calls on the same EGL/llvmpipe renderbuffer, single-sampled, flushed each
// frame, timed by the process's own CPU clock. The pair's goal is the figure
// another engine reaches on this scene (26.8 ms at 750 x 1334 and 7.2 ms at
// 375 x 667); the counters show it beside the ratio.
#include "Platform/eagl/EAGL.h"
#include "bench/support/BenchMain.h"
#include "tools/databuild/SampleScene.h"

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kMeasuredFrames = 300;
// The throw comes at frame 30; the measured frames follow it.
constexpr int kLeadFrames = 31;

double Seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
}

// ---- engine: the player as a child process -----------------------------------------------------
// The sample Data folder and the player's own settings folder, made at set-up.
std::string gWorkFolder;

std::string SampleDataFolder()
{
    // VELTO_BENCH_DATA names another Data folder, e.g. one that another
    // build's player reads.
    const char* other = std::getenv("VELTO_BENCH_DATA");
    return other != nullptr && *other != '\0' ? std::string(other) : gWorkFolder + "/Data";
}

bool RunChild(const char* program, char* const* arguments)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        freopen("/dev/null", "w", stdout);
        execv(program, arguments);
        _exit(127);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SetUp()
{
    char folder[] = "/tmp/velto_bench_present_XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return false;
    gWorkFolder = folder;
    const std::string data = gWorkFolder + "/Data";
    const char* builder = VELTO_DATABUILD_PATH;
    char* const arguments[] = {const_cast<char*>(builder), const_cast<char*>("--sample"),
                               const_cast<char*>(data.c_str()), nullptr};
    if (!RunChild(builder, arguments))
    {
        std::fprintf(stderr, "the data builder could not write the sample Data folder %s\n", data.c_str());
        return false;
    }
    return true;
}

void TearDown()
{
    if (gWorkFolder.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(gWorkFolder, error);
    if (error)
        std::fprintf(stderr, "could not remove %s: %s\n", gWorkFolder.c_str(), error.message().c_str());
}

// User plus system CPU of one player run of `frames` frames; negative when it
// did not run to its end.
double PlayerRunSeconds(int width, int height, int frames)
{
    const std::string framesText = std::to_string(frames), w = std::to_string(width), h = std::to_string(height);
    const std::string touches = std::string(VELTO_SOURCE_PATH) + "/tools/databuild/SampleSceneTouches.txt";
    // VELTO_BENCH_PLAYER names another build's player, for a figure before
    // a change.
    const char* other = std::getenv("VELTO_BENCH_PLAYER");
    const char* player = other != nullptr && *other != '\0' ? other : VELTO_PLAYER_PATH;
    const std::string data = SampleDataFolder(), settings = gWorkFolder + "/config";
    const pid_t child = fork();
    if (child < 0)
        return -1.0;
    if (child == 0)
    {
        // The player's log is not the benchmark's output.
        freopen("/dev/null", "w", stdout);
        // Settings of the run stay in the work folder.
        setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
        execl(player, player, "--data", data.c_str(), "--frames", framesText.c_str(), "--fixed-fps", "60",
              "--input", touches.c_str(), "-screenWidth", w.c_str(), "-screenHeight", h.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

void EnginePlayerFrames(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    double perFrame = 0.0;
    for (auto _ : state)
    {
        const double lead = PlayerRunSeconds(width, height, kLeadFrames);
        const double full = PlayerRunSeconds(width, height, kLeadFrames + kMeasuredFrames);
        if (lead < 0.0 || full < 0.0)
        {
            state.SkipWithError("the player did not run on the sample Data folder");
            return;
        }
        perFrame = (full - lead) / kMeasuredFrames;
        state.SetIterationTime(perFrame);
    }
    state.counters["cpu_per_frame"] = perFrame;
}

// ---- peer: the scene's picture in plain GL -------------------------------------------------------
using L = databuild::SampleSceneLayout;

const char* const kVertex = R"(#version 300 es
layout(location = 0) in vec2 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
uniform vec4 u_View; // centre x, y; half width, half height
uniform vec4 u_Rect; // sprites: offset x, y; scale x, y
out vec3 v_Normal;
out vec2 v_UV;
void main()
{
    vec2 p = a_Position * u_Rect.zw + u_Rect.xy;
    gl_Position = vec4((p - u_View.xy) / u_View.zw, 0.0, 1.0);
    v_Normal = a_Normal;
    v_UV = a_UV;
}
)";
const char* const kFragment = R"(#version 300 es
precision mediump float;
in vec3 v_Normal;
in vec2 v_UV;
uniform sampler2D u_Texture;
uniform vec4 u_Color;
uniform float u_Lit;
out vec4 o_Color;
void main()
{
    vec4 c = texture(u_Texture, v_UV) * u_Color;
    float light = mix(1.0, 0.35 + 0.65 * max(dot(normalize(v_Normal), normalize(vec3(0.3, 0.8, 0.5))), 0.0), u_Lit);
    o_Color = vec4(c.rgb * light, c.a);
}
)";

struct Peer
{
    std::unique_ptr<eagl::EAGLContext> context;
    eagl::CAEAGLLayer layer;
    GLuint color = 0, depth = 0, framebuffer = 0, program = 0;
    GLuint meshBuffer = 0, quadBuffer = 0, white = 0, disc = 0, cloud = 0;
    GLsizei meshVertices = 0;
    GLint view = -1, rect = -1, tint = -1, lit = -1;
};

GLuint Compile(GLenum kind, const char* text)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

GLuint MakeTexture(int size, float (*alpha)(float, float))
{
    std::vector<uint8_t> pixels(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float u = (float(x) + 0.5f) / float(size) * 2.0f - 1.0f,
                        v = (float(y) + 0.5f) / float(size) * 2.0f - 1.0f;
            uint8_t* p = &pixels[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(255.0f * alpha(u, v));
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

bool StartPeer(Peer& p, int width, int height)
{
    if (!eagl::IsAvailable())
        return false;
    p.context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
    if (p.context == nullptr || !eagl::EAGLContext::SetCurrentContext(p.context.get()))
        return false;
    p.layer.SetPixelSize(width, height);
    p.layer.SetKeepsPresentedFrames(false);
    glGenRenderbuffers(1, &p.color);
    glBindRenderbuffer(GL_RENDERBUFFER, p.color);
    if (!p.context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &p.layer))
        return false;
    glGenRenderbuffers(1, &p.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, p.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &p.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, p.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, p.color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, p.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, p.color);

    p.program = glCreateProgram();
    glAttachShader(p.program, Compile(GL_VERTEX_SHADER, kVertex));
    glAttachShader(p.program, Compile(GL_FRAGMENT_SHADER, kFragment));
    glLinkProgram(p.program);
    GLint linked = 0;
    glGetProgramiv(p.program, GL_LINK_STATUS, &linked);
    if (!linked)
        return false;
    p.view = glGetUniformLocation(p.program, "u_View");
    p.rect = glGetUniformLocation(p.program, "u_Rect");
    p.tint = glGetUniformLocation(p.program, "u_Color");
    p.lit = glGetUniformLocation(p.program, "u_Lit");

    // The valley: a strip from the outline down to the ground's bottom,
    // normals of the outline's slope.
    std::vector<float> mesh;
    constexpr int kSteps = 128;
    for (int i = 0; i <= kSteps; ++i)
    {
        const float x = -L::kWallTopX + 2.0f * L::kWallTopX * float(i) / float(kSteps);
        const float y = databuild::SampleOutlineY(x);
        const float slope = (databuild::SampleOutlineY(x + 0.01f) - databuild::SampleOutlineY(x - 0.01f)) / 0.02f;
        const float n = 1.0f / std::sqrt(1.0f + slope * slope);
        for (const float py : {y, L::kGroundBottom})
            mesh.insert(mesh.end(), {x, py, -slope * n, n, 0.5f, 0.5f, 0.5f});
    }
    p.meshVertices = GLsizei(mesh.size() / 7);
    const float quad[] = {-0.5f, -0.5f, 0, 0, 1, 0, 0, 0.5f, -0.5f, 0, 0, 1, 1, 0,
                          -0.5f, 0.5f,  0, 0, 1, 0, 1, 0.5f, 0.5f,  0, 0, 1, 1, 1};
    glGenBuffers(1, &p.meshBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, p.meshBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.size() * sizeof(float)), mesh.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &p.quadBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, p.quadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    p.white = MakeTexture(4, [](float, float) { return 1.0f; });
    p.disc = MakeTexture(128, [](float u, float v) { return u * u + v * v <= 1.0f ? 1.0f : 0.0f; });
    p.cloud = MakeTexture(128, [](float u, float v) { return std::max(0.0f, 1.0f - (u * u + 4.0f * v * v)); });
    return glGetError() == GL_NO_ERROR;
}

void StopPeer(Peer& p)
{
    const GLuint textures[] = {p.white, p.disc, p.cloud};
    glDeleteTextures(3, textures);
    glDeleteBuffers(1, &p.meshBuffer);
    glDeleteBuffers(1, &p.quadBuffer);
    glDeleteProgram(p.program);
    glDeleteFramebuffers(1, &p.framebuffer);
    glDeleteRenderbuffers(1, &p.color);
    glDeleteRenderbuffers(1, &p.depth);
    eagl::EAGLContext::SetCurrentContext(nullptr);
}

void Attributes(GLuint buffer)
{
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (GLuint a = 0; a < 3; ++a)
        glEnableVertexAttribArray(a);
    const GLsizei stride = 7 * sizeof(float);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(5 * sizeof(float)));
}

void Sprite(const Peer& p, GLuint texture, float x, float y, float w, float h, float r, float g, float b, float a)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform4f(p.rect, x, y, w, h);
    glUniform4f(p.tint, r, g, b, a);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// One frame: the ball moves along its throw so the picture changes as the
// engine's does.
void DrawFrame(const Peer& p, int width, int height, int frame)
{
    glViewport(0, 0, width, height);
    glClearColor(0.53f, 0.76f, 0.92f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glUseProgram(p.program);
    const float halfHeight = L::kOrthographicSize, halfWidth = halfHeight * float(width) / float(height);
    glUniform4f(p.view, L::kCameraX, L::kCameraY, halfWidth, halfHeight);
    glUniform1f(p.lit, 1.0f);
    glDisable(GL_BLEND);
    Attributes(p.meshBuffer);
    glBindTexture(GL_TEXTURE_2D, p.white);
    glUniform4f(p.rect, 0.0f, 0.0f, 1.0f, 1.0f);
    glUniform4f(p.tint, 0.45f, 0.6f, 0.3f, 1.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, p.meshVertices);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUniform1f(p.lit, 0.0f);
    Attributes(p.quadBuffer);
    for (int c = 0; c < 3; ++c)
        Sprite(p, p.cloud, -2.0f + 2.0f * float(c) + 0.002f * float(frame), 7.0f - 0.6f * float(c), 1.8f, 0.7f, 1, 1, 1,
               0.9f);
    Sprite(p, p.white, L::kWindX, L::kWindY, L::kWindWidth, L::kWindHeight, 0.6f, 0.8f, 1.0f, 0.35f);
    const float tTarget = L::kTargetX, yTarget = databuild::SampleOutlineY(L::kTargetX) + 0.5f * L::kTargetHeight;
    Sprite(p, p.white, tTarget, yTarget, L::kTargetWidth, L::kTargetHeight, 1.0f, 0.85f, 0.1f, 1.0f);
    const float t = float(frame) / 60.0f;
    const float ballX = L::kBallX + std::fmod(t * 1.5f, 2.0f * L::kGroundHalfWidth);
    const float ballY = std::max(databuild::SampleOutlineY(ballX) + L::kBallRadius, L::kBallY - t);
    Sprite(p, p.disc, ballX, ballY, 2.0f * L::kBallRadius, 2.0f * L::kBallRadius, 0.9f, 0.15f, 0.1f, 1.0f);
    // The present: nothing kept, as the engine's uncaptured frames.
    p.context->PresentRenderbuffer(GL_RENDERBUFFER);
}

void PeerDirectGLFrames(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    Peer p;
    if (!StartPeer(p, width, height))
    {
        state.SkipWithError("no GLES 3 context on EGL");
        return;
    }
    for (int f = 0; f < kLeadFrames; ++f)
        DrawFrame(p, width, height, f);
    glFinish();
    double perFrame = 0.0;
    for (auto _ : state)
    {
        const double begin = ProcessSeconds();
        for (int f = 0; f < kMeasuredFrames; ++f)
            DrawFrame(p, width, height, kLeadFrames + f);
        glFinish();
        perFrame = (ProcessSeconds() - begin) / kMeasuredFrames;
        state.SetIterationTime(perFrame);
    }
    state.counters["cpu_per_frame"] = perFrame;
    StopPeer(p);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Args({750, 1334})->Args({375, 667})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}
} // namespace

BENCHMARK(EnginePlayerFrames)->Apply(Sizes);
BENCHMARK(PeerDirectGLFrames)->Apply(Sizes);

namespace
{
// Goals as engine/peer would be the other engine's figure over the peer's;
// the counters carry the absolute figures to set beside 26.8 and 7.2 ms.
const BenchPair kPairs[] = {
    {"sample scene CPU per frame, 750x1334", "EnginePlayerFrames/750/1334/iterations:1/manual_time@cpu_per_frame",
     "PeerDirectGLFrames/750/1334/iterations:1/manual_time@cpu_per_frame"},
    {"sample scene CPU per frame, 375x667", "EnginePlayerFrames/375/667/iterations:1/manual_time@cpu_per_frame",
     "PeerDirectGLFrames/375/667/iterations:1/manual_time@cpu_per_frame"},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUp;
    program.tearDown = &TearDown;
    return RunBenchmarkProgram(argc, argv, program);
}
