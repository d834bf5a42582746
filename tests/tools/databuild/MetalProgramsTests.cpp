// The Metal programs the data builder writes beside each GLES 3 program:
// where they go in the shader text, the constant-buffer layout they declare,
// and that every built-in shader's programs compile on the Metal stand-in.
#include "Platform/metal/Metal.h"
#include "tools/databuild/MetalPrograms.h"
#include "tools/databuild/ShaderContent.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The quoted program text that starts with the prefix, from the n-th one.
std::string ProgramText(const std::string& shader, const char* prefix, size_t n)
{
    size_t at = 0;
    for (size_t i = 0; i <= n; ++i)
    {
        // The opening quote is part of the search, so a prefix in the middle of a program's text
        // does not match. Running out of matches gives an empty string, which the compile test
        // takes as the end.
        at = shader.find(std::string("\"") + prefix, at);
        if (at == std::string::npos)
            return std::string();
        // Moves off the match just found so that the next search finds a later one. On the last
        // round this is skipped, which leaves at on the opening quote.
        if (i < n)
            ++at;
    }
    // The program runs up to the next quote, so it must hold none itself. With the opening quote
    // at 2 and the closing one at 13, substr(3, 10) returns the ten characters between them.
    const size_t end = shader.find('"', at + 1);
    return shader.substr(at + 1, end - at - 1);
}

TEST(MetalPrograms, VertexAndFragmentProgramsGoBesideTheGLESOnes)
{
    const char* text = databuild::FindBuiltinShaderSource("Internal-ErrorShader.shader");
    ASSERT_NE(text, nullptr);
    const std::string out = databuild::AddMetalPrograms(text);
    EXPECT_EQ(Count(out, "SubProgram \"metal \""), 2u);
    EXPECT_EQ(Count(out, "SubProgram \"gles3 \""), 2u);
    // The vertex program's Metal subprogram sits in "vp", before "fp".
    const size_t vs = out.find("\"metal_vs"), fs = out.find("\"metal_fs"), fp = out.find("Program \"fp\"");
    // A failed find gives npos, the largest size_t, so a missing fragment program would pass the
    // fs > fp check if it were not ruled out first.
    ASSERT_NE(vs, std::string::npos);
    ASSERT_NE(fs, std::string::npos);
    EXPECT_LT(vs, fp);
    EXPECT_GT(fs, fp);
    EXPECT_NE(out.find("Bind \"vertex\" ATTR0"), std::string::npos);
    EXPECT_NE(out.find("ConstBuffer \"$Globals\" 64\nMatrix 0 [glstate_matrix_mvp]\nBindCB \"$Globals\" 0"),
              std::string::npos);
    const std::string vertex = ProgramText(out, "metal_vs", 0);
    EXPECT_NE(vertex.find("void xlatMtlMain()"), std::string::npos);
    EXPECT_EQ(vertex.find("void main()"), std::string::npos);
    EXPECT_EQ(vertex.find("#ifdef FRAGMENT"), std::string::npos) << "only the vertex stage";
    EXPECT_NE(vertex.find("layout(location = 0) in highp vec4 in_POSITION0;"), std::string::npos);
    // A text without GLES 3 programs stays as it is.
    EXPECT_EQ(databuild::AddMetalPrograms("Shader \"X\" { SubShader { Pass { } } }"),
              "Shader \"X\" { SubShader { Pass { } } }");
}

TEST(MetalPrograms, UniformsAreLaidOutAsStd140AndSamplersGetTextureSlots)
{
    // The false asks for the fragment stage, as the metal_fs tag on the result shows. The raw
    // string opens directly with #version, which GLSL ES wants on the first line.
    const databuild::MetalStage stage = databuild::TranslateStageToMetal(R"(#version 300 es
uniform highp float _A;
uniform highp vec4 _B;
uniform highp float _C;
uniform highp mat4 _D;
uniform lowp sampler2D _MainTex;
uniform highp samplerCube _Cube;
in highp vec2 v_uv;
layout(location = 0) out lowp vec4 c;
void main() { c = texture(_MainTex, v_uv) * _B * _A * _C; }
)",
                                                                         false);
    // float at 0, vec4 aligned to 16, float at 32, mat4 aligned to 48: 112.
    EXPECT_NE(stage.bindings.find("ConstBuffer \"$Globals\" 112\nFloat 0 [_A]\nVector 16 [_B]\nFloat 32 [_C]\n"
                                  "Matrix 48 [_D]\n"),
              std::string::npos)
        << stage.bindings;
    // main() does not use _Cube, nor _D above, and both are still expected: slots and offsets
    // follow the declarations, not the use.
    EXPECT_NE(stage.bindings.find("SetTexture 0 [_MainTex] 2D 0\nSetTexture 1 [_Cube] CUBE 1\n"), std::string::npos)
        << stage.bindings;
    EXPECT_EQ(stage.program.rfind("metal_fs\n#version 300 es\n", 0), 0u);
    EXPECT_NE(stage.program.find("uniform FragmentBuffer0"), std::string::npos);
    EXPECT_NE(stage.program.find("#define _MainTex FragmentTexture0"), std::string::npos);
    // Fragment inputs are varyings, not vertex attributes.
    EXPECT_NE(stage.program.find("in highp vec2 v_uv;"), std::string::npos);
    // The word "in" has to be part of the pattern, as the output c in the source has a
    // layout(location = 0) of its own.
    EXPECT_EQ(stage.program.find("layout(location = 0) in"), std::string::npos);
}

TEST(MetalPrograms, EveryBuiltinShadersProgramsCompileOnTheStandIn)
{
    mtl::Ref<mtl::Device> device = mtl::Device::CreateSystemDefaultDevice();
    if (!device)
        GTEST_SKIP() << "no OpenGL ES 3.2 context on this machine";
    size_t programs = 0;
    for (const databuild::BuiltinShaderSource& source : databuild::BuiltinShaderSources())
    {
        const std::string out = databuild::AddMetalPrograms(source.text);
        for (const char* prefix : {"metal_vs", "metal_fs"})
            for (size_t n = 0;; ++n)
            {
                const std::string program = ProgramText(out, prefix, n);
                if (program.empty())
                    break;
                mtl::Ref<mtl::Error> error;
                // Both prefixes have eight characters and a newline follows, so substr(9) drops
                // the tag line and hands over the shader source alone.
                mtl::Ref<mtl::Library> library = device->NewLibraryWithSource(program.substr(9), &error);
                EXPECT_TRUE(library && library->NewFunctionWithName("xlatMtlMain"))
                    << source.fileName << " " << prefix << " " << n << ": "
                    << (error ? error->LocalizedFailureReason() : std::string()) << "\n"
                    << program;
                ++programs;
            }
    }
    // Guards against passing on nothing: a shader that yields no Metal programs leaves its loops
    // at n = 0 without a failure.
    EXPECT_GT(programs, 100u);
}
} // namespace
