// Each built-in shader's GLSL ES 3.00 programs compile and link on Mesa,
// with a context of the platform layer and GL called directly.
#include "Platform/eagl/EAGL.h"
#include "Runtime/gfx/GpuProgram.h"
#include "Runtime/shaders/ShaderParserTypes.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tools/databuild/ShaderContent.h"

#include <GLES3/gl3.h>

#include <string>

using namespace shaders_test;

namespace
{
// The length GL reports includes the terminating zero and is 0 when there is no log. The buffer
// has at least one byte either way.
std::string CompileLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log;
}

// Returns 0 on failure, which GL never uses as the name of a shader, so callers can test the
// result directly. The error is written on failure alone and includes the source, because the line
// numbers in the log refer to exactly that text.
GLuint Compile(GLenum stage, const std::string& text, std::string* error)
{
    const GLuint shader = glCreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
        *error = CompileLog(shader) + "\n" + text;
    return ok ? shader : 0;
}

// GLSL ES 3.00 wants #version on the very first line, and cutting blocks out of a program can
// leave blank lines in front of it. Text that is all whitespace becomes empty.
std::string TrimLeft(std::string text)
{
    const size_t start = text.find_first_not_of(" \t\r\n");
    return start == std::string::npos ? std::string() : text.substr(start);
}

// Stage texts as the GLES back end cuts them from a program's text.
bool CompileAndLink(const std::string& programText, std::string* error)
{
    size_t prefix = 0;
    // Reports how long the leading mark of the program kind is. GLSL would not accept the mark, so
    // it is cut off.
    DetectGpuProgramKind(programText, &prefix);
    const std::string body = programText.substr(prefix);
    std::string common;
    // Each extraction returns one block and passes on the text without it. After both, the rest is
    // what stood outside the blocks, and it is put in front of each stage.
    const std::string vertex = ExtractShaderBlock("VERTEX", body, &common);
    std::string rest;
    const std::string fragment = ExtractShaderBlock("FRAGMENT", common, &rest);
    const GLuint vs = Compile(GL_VERTEX_SHADER, TrimLeft(rest + vertex), error);
    // Skipped when the vertex stage has failed, so the error keeps the vertex log.
    const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, TrimLeft(rest + fragment), error) : 0;
    if (!vs || !fs)
        return false;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Locations take effect at the next link, so they are set before it. GL accepts names that the
    // program does not use, so one list serves every shader.
    glBindAttribLocation(program, 0, "in_POSITION0");
    glBindAttribLocation(program, 1, "in_COLOR0");
    glBindAttribLocation(program, 2, "in_NORMAL0");
    glBindAttribLocation(program, 3, "in_TEXCOORD0");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        *error = std::string("link: ") + log;
    }
    // Deleting the program detaches the stages, which can then be freed. The link result was read
    // beforehand.
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    return linked != 0;
}
} // namespace

TEST(MesaPrograms, EveryBuiltinShaderCompilesAndLinks)
{
    EnsureShaderWorld();
    if (!eagl::IsAvailable())
        GTEST_SKIP() << "no EGL display: " << eagl::GetLastError();
    auto context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
    ASSERT_TRUE(context) << eagl::GetLastError();
    // GL calls need a current context on this thread, so this comes before the first compile.
    ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(context.get()));
    int programs = 0;
    for (const databuild::BuiltinShaderSource& source : databuild::BuiltinShaderSources())
    {
        ShaderErrors errors;
        auto parsed = Parse(source.text, errors, kGfxRendererNull);
        ASSERT_TRUE(parsed) << source.fileName;
        for (const auto& sub : parsed->subShaders)
            for (const auto& base : sub->passes)
            {
                // The cast below is valid for normal passes alone: UsePass and GrabPass entries
                // have no programs.
                if (base->kind != Prismel::kParserPassNormal)
                    continue;
                const auto& pass = static_cast<const Prismel::ParserPass&>(*base);
                ASSERT_TRUE(pass.programs[1]) << source.fileName;
                // Slot 1 is the "vp" block. Its text carries both stages, so going through the
                // fragment slot as well is not needed.
                for (const auto& subProgram : pass.programs[1]->subPrograms)
                {
                    std::string error;
                    EXPECT_TRUE(CompileAndLink(subProgram->source, &error)) << source.fileName << ": " << error;
                    // The image effects' shaders are counted by their own tests, which draw with them.
                    if (std::string(source.fileName).rfind("ImageEffects-", 0) != 0)
                        ++programs;
                }
            }
    }
    // An exact count, so a shader or variant that silently drops out fails the test even though
    // all the others link. It has to be changed whenever a built-in program is added or removed.
    EXPECT_EQ(programs, 70) << "8 clear passes, the shadow collector's 4, Standard's forward (screen-space and "
                               "map-read sun shadows, each also with the realtime lightmap, and the one-colour "
                               "albedo's), additive, deferred "
                               "and pre-pass (LDR and HDR, each also with the realtime lightmap), caster and META "
                               "programs, the font's, UI/Default's three, the immediate-mode GUI's two, the GI "
                               "debug overlay's three, the cube-map filter's three and the other built-in shaders'";
    // Releases the context from the thread before its owner goes out of scope.
    eagl::EAGLContext::SetCurrentContext(nullptr);
}
