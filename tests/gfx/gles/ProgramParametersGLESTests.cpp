// A parameter block set on the current program on the real driver (Mesa,
// headless EGL): matrices, vectors and textures by name, shapes that do not
// agree left alone, nothing without a current program.
#include "Runtime/gfx/GfxPropertyBlock.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/gfx/gles/GpuProgramGLES.h"
#include "Runtime/objects/ShaderPropertyNames.h"
#include "tests/gfx/gles/MesaDeviceFixture.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using ProgramParametersTest = velto::test::MesaDeviceTest;

// Every uniform is read, so reflection reports them all.
const char kProgram[] =
    "!!GLES3\n"
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "in vec4 in_POSITION0;\n"
    "uniform mat4 _Xform;\n"
    "uniform mat4 _OtherXform;\n"
    "uniform vec4 _Offset;\n"
    "void main() { gl_Position = _Xform * _OtherXform * in_POSITION0 + _Offset; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "precision mediump float;\n"
    "uniform vec4 _Tint;\n"
    "uniform sampler2D _MainTex;\n"
    "uniform sampler2D _DetailTex;\n"
    "out vec4 color;\n"
    "void main() { color = _Tint * texture(_MainTex, vec2(0.5)) * texture(_DetailTex, vec2(0.5)); }\n"
    "#endif\n";

// The block entries and the program's reflected parameters are matched by this index and not by
// the string, so the test has to take its names from the same table.
int N(const char* name)
{
    return FastPropertyName::IndexForName(name);
}

// Owns the storage behind a property block. An entry's last field is the offset of its data in
// values, counted in 32-bit words and not in bytes.
struct Fixture
{
    std::vector<GfxPropertyEntry> entries;
    std::vector<uint32_t> values;
    void Add(const char* name, int rows, int columns, int textureDimension, const std::vector<float>& words)
    {
        // The offset is values.size() before the words go in, so the entry must be pushed first.
        // In the test below _Xform starts at word 0, _Tint at 16 and _DetailTex at 20.
        entries.push_back(
            {N(name), uint8_t(rows), uint8_t(columns), uint8_t(textureDimension), 1, int32_t(values.size())});
        for (float w : words)
        {
            // The block stores raw words, so the float's bits are copied. A numeric conversion
            // would store 2 for 2.0f instead of its bit pattern.
            uint32_t bits;
            std::memcpy(&bits, &w, 4);
            values.push_back(bits);
        }
    }
    void AddTexture(const char* name, TextureID texture)
    {
        // A texture entry has no rows or columns. Its dimension is 2 and its single word is the
        // texture ID itself.
        entries.push_back({N(name), 0, 0, 2, 1, int32_t(values.size())});
        values.push_back(texture);
    }
    // The block points into the two vectors, so it must not outlive the fixture, and a later Add
    // may move the storage from under it.
    GfxPropertyBlock Block() const
    {
        return GfxPropertyBlock{entries.data(), entries.size(), values.data(), values.size(), 0};
    }
};

// Consecutive values make a shifted or transposed matrix show: Sequence(1, 16) gives 1 to 16 with
// no repeats.
std::vector<float> Sequence(float first, int count)
{
    std::vector<float> v;
    for (int i = 0; i < count; ++i)
        v.push_back(first + float(i));
    return v;
}

TEST_F(ProgramParametersTest, ABlockSetsMatchingUniformsAndTexturesOnTheCurrentProgramOnly)
{
    GpuProgramCreationInfo info;
    GlslGpuProgramGLES program(kProgram, info);
    ASSERT_TRUE(program.IsSupported());
    ASSERT_NE(info.paramSet, nullptr);
    const GpuProgramParamSet::TextureParam* detail = info.paramSet->FindTextureParam(N("_DetailTex"), 2);
    ASSERT_NE(detail, nullptr);
    // Unit 0 would also be hit by a texture bound without regard to its sampler, so the test needs
    // a unit other than that.
    ASSERT_NE(detail->textureIndex, 0) << "the second sampler has a unit of its own";
    const uint8_t white[4] = {255, 255, 255, 255};
    device->UploadTexture2D(931, 2, white, sizeof(white), 1, 1, kTexFormatRGBA32, 1, 0, 0);
    // The device hands out the GL texture name in the form of a pointer; the casts turn it back
    // into the number.
    const GLuint textureName = static_cast<GLuint>(reinterpret_cast<uintptr_t>(device->GetNativeTexturePointer(931)));
    ASSERT_NE(textureName, 0u);

    Fixture block;
    block.Add("_Xform", 4, 4, 0, Sequence(1, 16));
    block.Add("_Tint", 1, 4, 0, {2, 3, 4, 5});
    block.AddTexture("_DetailTex", 931);
    // Shapes that disagree with the program's: a matrix for a vector, a
    // vector for a matrix; and a name the program does not have.
    block.Add("_Offset", 4, 4, 0, Sequence(100, 16));
    block.Add("_OtherXform", 1, 4, 0, {9, 9, 9, 9});
    block.Add("_Missing", 1, 4, 0, {5, 5, 5, 5});

    const GLEntryPoints& gl = device->GetCallLayer().GL();
    const GLuint name = program.GetProgramName();
    // Whole-number values, read back through the integer query (the table
    // has no float one).
    auto uniform = [&](const char* uniformName, int count)
    {
        // Sixteen integers hold the largest uniform read here, a mat4. The -1 fill keeps a query
        // that wrote nothing from passing for the expected zeros.
        GLint v[16];
        std::fill(v, v + 16, -1);
        gl.glGetUniformiv(name, gl.glGetUniformLocation(name, uniformName), v);
        return std::vector<float>(v, v + count);
    };
    // GL sets uniforms to zero when a program links, so zeros mean that nothing has written to
    // them.
    const std::vector<float> zeros16(16, 0.0f);
    const std::vector<float> zeros4(4, 0.0f);

    // Without a current program nothing is set.
    GpuProgram* none[kShaderTypeCount] = {};
    const GpuProgramParamSet* noSets[kShaderTypeCount] = {};
    const uint8_t* noValues[kShaderTypeCount] = {};
    device->SetShadersThreadable(none, noSets, noValues);
    device->SetGpuProgramParameters(block.Block());
    EXPECT_EQ(uniform("_Xform", 16), zeros16);
    EXPECT_EQ(uniform("_Tint", 4), zeros4);
    EXPECT_NE(device->GetCallLayer().GetBoundTexture(detail->textureIndex), textureName);

    // Current (with the pass's values all zero): the agreeing entries land.
    std::vector<uint8_t> passValues(info.paramSet->GetValuesSize() + 64, 0);
    // The program holds both stages but is passed in slot 1 alone; slot 0 stays null in all three
    // arrays.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, &program};
    const GpuProgramParamSet* sets[kShaderTypeCount] = {nullptr, info.paramSet};
    const uint8_t* buffers[kShaderTypeCount] = {nullptr, passValues.data()};
    device->SetShadersThreadable(programs, sets, buffers);
    ASSERT_NE(device->GetCurrentProgram(), nullptr);
    // Takes any error left from earlier calls, so that the check below concerns the parameter
    // block alone.
    TakeGLError();
    device->SetGpuProgramParameters(block.Block());
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(uniform("_Xform", 16), Sequence(1, 16));
    EXPECT_EQ(uniform("_Tint", 4), (std::vector<float>{2, 3, 4, 5}));
    EXPECT_EQ(device->GetCallLayer().GetBoundTexture(detail->textureIndex), textureName) << "on the sampler's unit";
    GLint unitTexture = 0;
    // Asks GL itself, since GetBoundTexture reports the call layer's own record.
    gl.glActiveTexture(GL_TEXTURE0 + GLenum(detail->textureIndex));
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &unitTexture);
    EXPECT_EQ(GLuint(unitTexture), textureName);
    // The raw glActiveTexture above went past the call layer. This puts GL back on the unit the
    // layer has on record, so the two agree for later calls.
    gl.glActiveTexture(GL_TEXTURE0 + GLenum(device->GetCallLayer().GetActiveTextureUnit()));
    EXPECT_EQ(uniform("_Offset", 4), zeros4) << "a matrix entry for a vector is ignored";
    EXPECT_EQ(uniform("_OtherXform", 16), zeros16) << "a vector entry for a matrix is ignored";
    device->DeleteTexture(931);
}
} // namespace
