// GLSL programs: the stage split, the ES 2 precision rule, reflection of
// uniform names and the uniform cache, against the recording fake.
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/gles/CallLayerGLES.h"
#include "Runtime/gfx/gles/GpuProgramGLES.h"
#include "Runtime/objects/RendererServices.h"
#include "tests/gfx/gles/FakeGL.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

using velto::test::ScopedLogCapture;

namespace
{
// Parameter sets are searched by name index, not by text, so the tests turn each expected name
// into its index first.
int NameOf(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name.index;
}

class ProgramTest : public ::testing::Test
{
protected:
    // Init resolves its entry points from the fake, so whatever a test puts in the fake's missing
    // list here would come too late. Values the fake answers with, such as uniforms or
    // compileStatus, can still be set in the test body before a program is built.
    void SetUp() override
    {
        ScopedLogCapture quiet;
        gl.Init(nullptr, kGLApiES30, fake.Source(), caps);
        gl.ResetStateCache(nullptr);
    }
    // Members are destroyed in reverse order, so the call layer goes before the fake whose
    // functions it holds.
    fakegl::FakeGL fake;
    GfxCapsGLES caps;
    CallLayerGLES gl;
};

// The uniform stands outside both #ifdef blocks and so belongs to each stage, while the kind line
// on top is not GLSL and has to be removed before compiling.
const char kProgram[] = "!!GLES3\n"
                        "uniform vec4 _Color;\n"
                        "#ifdef VERTEX\n"
                        "in vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n"
                        "#endif\n"
                        "#ifdef FRAGMENT\n"
                        "out vec4 c;\nvoid main() { c = _Color; }\n"
                        "#endif\n";
} // namespace

TEST(GlslStages, TheKindLineGoesAndBothStagesStartWithTheCommonText)
{
    const GlslGpuProgramGLES::StageTexts texts = GlslGpuProgramGLES::SplitStages(kProgram);
    // rfind with position 0 can only match at the start, so a result of 0 means "begins with". It
    // also shows that nothing of the kind line is left in front.
    EXPECT_EQ(texts.vertex.rfind("uniform vec4 _Color;", 0), 0u) << texts.vertex;
    EXPECT_EQ(texts.fragment.rfind("uniform vec4 _Color;", 0), 0u) << texts.fragment;
    EXPECT_NE(texts.vertex.find("gl_Position"), std::string::npos);
    EXPECT_EQ(texts.vertex.find("!!GLES3"), std::string::npos);
    EXPECT_EQ(texts.fragment.find("gl_Position"), std::string::npos);
    EXPECT_TRUE(texts.geometry.empty());
    // A text with no kind line comes back whole, so the skip can be applied to either form.
    EXPECT_STREQ(SkipGpuProgramKindLine("!!GLSL\nx"), "x");
    EXPECT_STREQ(SkipGpuProgramKindLine("x"), "x");
}

TEST(GlslStages, ES2FragmentsGetTheDefaultPrecisionAfterTheirDirectives)
{
    const std::string text = "#version 100\n#extension GL_OES_standard_derivatives : enable\nprecision mediump float;\n"
                             "void main() {}\n";
    // The inserted line goes below the last directive, since #extension must precede other code,
    // and above the text's own precision statement. The later statement wins in GLSL, so a shader
    // that chooses mediump itself keeps it.
    EXPECT_EQ(GlslGpuProgramGLES::PatchFragmentPrecision(text, true),
              "#version 100\n#extension GL_OES_standard_derivatives : enable\nprecision highp float;\n"
              "precision mediump float;\nvoid main() {}\n");
    // With the flag off the inserted default is mediump, which is why the same statement is
    // expected twice in a row.
    EXPECT_NE(GlslGpuProgramGLES::PatchFragmentPrecision(text, false).find(
                  "enable\nprecision mediump float;\nprecision mediump float;"),
              std::string::npos);
    // Text that has no directive lines is expected back unchanged even with the flag on.
    const std::string plain = "void main() {}\n";
    EXPECT_EQ(GlslGpuProgramGLES::PatchFragmentPrecision(plain, true), plain);
}

TEST(GlslStages, BuiltinUniformNamesMapToTheEngineNames)
{
    // Four cases: a struct member becomes a flat name, an array index moves to the end of the name
    // (light 2 gives the suffix 2), the comparison sampler prefix is dropped but its underscore
    // stays, and an ordinary name passes through.
    EXPECT_STREQ(MapGLSLBuiltinUniformName("_glesLightModel.ambient"), "glstate_lightmodel_ambient");
    EXPECT_STREQ(MapGLSLBuiltinUniformName("_glesLightSource[2].position"), "velto_LightPosition2");
    EXPECT_STREQ(MapGLSLBuiltinUniformName("hlslcc_zcmp_DepthTex"), "_DepthTex");
    EXPECT_STREQ(MapGLSLBuiltinUniformName("_MainTex"), "_MainTex");
}

TEST_F(ProgramTest, UniformsAreReflectedWithArraysSamplersAndSkippedBuiltins)
{
    // Each entry is name, array size, type and location. The list is what the fake reports as
    // active whatever the shader text says, so it need not match kProgram.
    fake.uniforms = {{"_Colors[0]", 3, GL_FLOAT_VEC4, 10},
                     {"_Weights[0]", 1, GL_FLOAT, 20},
                     {"gl_DepthRange.near", 1, GL_FLOAT, 30},
                     {"hlslcc_zcmp_DepthTex", 1, GL_SAMPLER_2D_SHADOW, 31},
                     {"_Big[0]", 150, GL_FLOAT_VEC4, 100}};
    GpuProgramCreationInfo info;
    ScopedLogCapture log;
    GlslGpuProgramGLES program(kProgram, info);
    EXPECT_TRUE(program.IsSupported());
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(info.paramSet, nullptr);
    const GpuProgramParamSet& set = *info.paramSet;
    // An array of three vectors is reachable by its bare name and by one name per element. Of the
    // 150 elements of _Big, those numbered 0 to 98 are registered.
    for (const char* name : {"_Colors", "_Colors0", "_Colors1", "_Colors2", "_Weights0", "_Big98"})
        EXPECT_NE(set.FindValueParam(NameOf(name)), nullptr) << name;
    // A one-element array is known only by its numbered name, so the bare one must not be found.
    EXPECT_EQ(set.FindValueParam(NameOf("_Weights")), nullptr);
    EXPECT_EQ(set.FindValueParam(NameOf("_Big99")), nullptr);
    EXPECT_EQ(set.FindValueParam(NameOf("gl_DepthRange.near")), nullptr);
    // The shadow sampler is found as a texture, and under the mapped name without its prefix.
    EXPECT_NE(set.FindTextureParam(NameOf("_DepthTex"), 2), nullptr);
    // The error is reported once for the array, not once for each of the 51 elements dropped.
    EXPECT_EQ(log.CountExact("GLSL: array sizes larger than 99 not supported"), 1u);
    // The shaders were compiled from the texts without the kind line.
    EXPECT_EQ(fake.Count("glCreateShader"), 2u);
}

// A one-element matrix array is the matrix base + "0"; every user name the
// reflection registers is counted in the pass's name set.
TEST_F(ProgramTest, MatricesOfOneElementAndThePassNames)
{
    fake.uniforms = {{"_Mats[0]", 1, GL_FLOAT_MAT4, 40},
                     {"_Rows[0]", 2, GL_FLOAT_MAT4, 50},
                     {"_Tint", 1, GL_FLOAT_VEC4, 3},
                     {"_MainTex", 1, GL_SAMPLER_2D, 4},
                     {"gl_DepthRange.far", 1, GL_FLOAT, 30}};
    // Declared before the program because info keeps only a pointer to it.
    PropertyNameSet passNames;
    GpuProgramCreationInfo info;
    info.propertyNames = &passNames;
    GlslGpuProgramGLES program(kProgram, info);
    ASSERT_TRUE(program.IsSupported());
    const GpuProgramParamSet& set = *info.paramSet;
    EXPECT_NE(set.FindValueParam(NameOf("_Mats0")), nullptr);
    EXPECT_EQ(set.FindValueParam(NameOf("_Mats[0]")), nullptr);
    EXPECT_NE(set.FindValueParam(NameOf("_Rows1")), nullptr);
    for (const char* name : {"_Mats0", "_Rows0", "_Rows1", "_Tint", "_MainTex"})
        EXPECT_TRUE(passNames.names.Contains(NameOf(name))) << name;
    // Together with the loop above, five means exactly those names: neither the gl_ builtin nor
    // the bare "_Rows" has been added.
    EXPECT_EQ(passNames.names.size(), 5u);
}

// An input beyond the device's attribute count ends the binding with the
// error; the program links with what was bound.
TEST_F(ProgramTest, TooManyVertexAttributesStopBindingButTheProgramLinks)
{
    // Must be lowered before the program is constructed, since the attributes are bound during
    // construction.
    caps.gles.maxVertexAttribs = 4;
    // The texture coordinate is written before the normal on purpose. Binding in text order would
    // stop after one attribute, so the expected count of two also proves that the fixed order is
    // used.
    const char text[] = "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec4 in_TEXCOORD3;\nin vec4 in_NORMAL0;\n"
                        "void main(){ gl_Position = in_POSITION0 + in_TEXCOORD3 + vec4(in_NORMAL0); }\n"
                        "#endif\n#ifdef FRAGMENT\nvoid main(){}\n#endif\n";
    GpuProgramCreationInfo info;
    ScopedLogCapture log;
    GlslGpuProgramGLES program(text, info);
    EXPECT_TRUE(program.IsSupported());
    EXPECT_EQ(log.CountExact("Shader uses too many vertex attributes for this platform"), 1u);
    EXPECT_EQ(fake.Count("glLinkProgram"), 1u);
    // Position and normal come first in the fixed order; the texture
    // coordinate at location 6 stops the binding.
    EXPECT_EQ(fake.Count("glBindAttribLocation"), 2u);
}

TEST_F(ProgramTest, TheUniformCacheSkipsARepeatedValue)
{
    fake.uniforms = {{"_Color", 1, GL_FLOAT_VEC4, 3}};
    GpuProgramCreationInfo info;
    GlslGpuProgramGLES program(kProgram, info);
    const float value[4] = {1, 2, 3, 4};
    // Forgets the calls made while building the program, so that the counts below cover SetUniform
    // alone.
    fake.ClearCalls();
    program.SetUniform(kUniformKindFloat, 3, value, 4);
    program.SetUniform(kUniformKindFloat, 3, value, 4);
    EXPECT_EQ(fake.Count("glUniform4fv"), 1u);
    // Only the last component differs, so a cache comparing fewer than all four floats would
    // wrongly skip this upload.
    const float other[4] = {1, 2, 3, 5};
    program.SetUniform(kUniformKindFloat, 3, other, 4);
    EXPECT_EQ(fake.Count("glUniform4fv"), 2u);
}

TEST_F(ProgramTest, ACompileFailurePrintsTheTextsAndLeavesTheProgramUnsupported)
{
    // The constructor compiles, so the failure has to be arranged first. The log text must be
    // non-empty too, because the fake reports a log length of 0 for an empty one.
    fake.compileStatus = 0;
    fake.infoLog = "0:3: 'x' : undeclared identifier";
    GpuProgramCreationInfo info;
    info.programName = "Custom/Broken";
    ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
    GlslGpuProgramGLES program(kProgram, info);
    EXPECT_FALSE(program.IsSupported());
    EXPECT_TRUE(log.ConsoleContains("-------- GLSL error:\n\n"));
    EXPECT_TRUE(log.ConsoleContains("Note: Creation of internal variant of shader 'Custom/Broken' failed.\n"));
    // A failed build leaves 0, GL's name for no program.
    EXPECT_EQ(program.GetProgramName(), 0u);
}

TEST_F(ProgramTest, VertexTexturesWithoutVertexTextureUnitsFail)
{
    // The fake still reports successful compiles and lists no active uniforms, so the refusal has
    // to come from the capability and the shader text, not from GL or reflection.
    caps.hasVertexTextures = false;
    const char text[] = "#ifdef VERTEX\nuniform sampler2D t;\nvoid main(){ gl_Position = texture2D(t, vec2(0)); }\n"
                        "#endif\n#ifdef FRAGMENT\nvoid main(){}\n#endif\n";
    GpuProgramCreationInfo info;
    ScopedLogCapture log;
    GlslGpuProgramGLES program(text, info);
    EXPECT_FALSE(program.IsSupported());
    EXPECT_EQ(log.Count("GLES20: vprog textures are used, but not supported."), 1u);
}

#include "Runtime/gfx/gles/FormatsGLES.h"

TEST(FormatsGLES, LevelsWithoutADecoderGetDefinedBytes)
{
    // A compressed format with no decoder here: the RGBA32 level is filled,
    // never left with what the allocator had.
    std::vector<uint8_t> level(4 * 4 * 4, 0xCD);
    // The level starts as 0xCD, which is 205 and differs from both expected values, so a byte left
    // unwritten is caught. The function reports failure and still has to fill the output.
    const uint8_t block[16] = {};
    EXPECT_FALSE(ConvertImageFormatGLES(35, kTexFormatRGBA32, 4, 4, 1, block, level.data()));
    // One step per RGBA pixel: the first byte must be mid-grey 128 and the fourth, alpha, opaque
    // 255.
    for (size_t i = 0; i < level.size(); i += 4)
    {
        EXPECT_EQ(level[i], 128);
        EXPECT_EQ(level[i + 3], 255);
    }
}

TEST(FormatsGLES, ARGB32IsConvertedToRGBA32)
{
    // Two pixels with all bytes distinct, so any wrong order shows. A, R, G, B = 1, 2, 3, 4 must
    // come out as 2, 3, 4, 1, with alpha moved to the end.
    const uint8_t argb[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t rgba[8] = {};
    EXPECT_TRUE(ConvertImageFormatGLES(kTexFormatARGB32, kTexFormatRGBA32, 2, 1, 1, argb, rgba));
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8), (std::vector<uint8_t>{2, 3, 4, 1, 6, 7, 8, 5}));
}

TEST(FormatsGLES, TheReverseRenderTextureLookupHasNoAnswerForUnknownFormats)
{
    // 0 is a real answer here, so a missing equivalent needs its own marker and callers cannot
    // test the result for zero.
    EXPECT_EQ(GetRenderTextureFormatOfGL(GL_RGBA8), 0u);
    EXPECT_EQ(GetRenderTextureFormatOfGL(GL_SRGB8_ALPHA8), kGLNoEquivalent);
    int color = 0, alpha = 0;
    // Fatal, because the counts mean something only when the lookup succeeds.
    ASSERT_TRUE(GetChannelCountsGLES(GL_RED, color, alpha));
    EXPECT_EQ(color, 1);
    ASSERT_TRUE(GetChannelCountsGLES(GL_RG, color, alpha));
    EXPECT_EQ(color, 2);
    EXPECT_FALSE(GetChannelCountsGLES(0x1234, color, alpha));
}
