// Program kinds, creation from source text and the cutting of stage blocks.
#include "Runtime/gfx/GpuProgram.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "tests/gfx/GfxTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <string>

using gfx_test::CurrentDeviceTest;

namespace
{
// Keeps the text its factory was given, which lets a test see whether the kind prefix was cut off
// before the factory ran.
class FakeProgram : public GpuProgram
{
public:
    explicit FakeProgram(const char* source) : text(source) {}
    void ApplyGpuProgram(const GpuProgramParamSet&, const uint8_t*) override {}
    std::string text;
};

// The caller takes over the new program; in these tests Create hands it back to the device for
// destruction.
GpuProgram* MakeFake(const char* text, GpuProgramCreationInfo&)
{
    return new FakeProgram(text);
}

// Registers factories for GLSL and Metal only. The GLES and desktop GL kinds are still created,
// because they go through the GLSL factory.
class GpuProgramCreation : public CurrentDeviceTest
{
protected:
    void SetUp() override
    {
        CurrentDeviceTest::SetUp();
        SetGpuProgramFactory(kGpuProgramFactoryGLSL, &MakeFake);
        SetGpuProgramFactory(kGpuProgramFactoryMetal, &MakeFake);
    }
    void TearDown() override
    {
        // Clears both slots whatever a test put there, so a factory swapped in by a single test
        // doesn't outlive it.
        SetGpuProgramFactory(kGpuProgramFactoryGLSL, nullptr);
        SetGpuProgramFactory(kGpuProgramFactoryMetal, nullptr);
        CurrentDeviceTest::TearDown();
    }
    // The program's text, or "null".
    std::string Create(const char* source)
    {
        // Lives only for this call, so whatever the device needs from its parameter set must be
        // taken before CreateGpuProgram returns.
        GpuProgramCreationInfo info;
        GpuProgram* program = device->CreateGpuProgram(source, info);
        // The cast holds because the factories registered in this fixture make nothing but
        // FakeProgram. The text is copied here since the program is destroyed on the next line,
        // which is also reached with null after a refused creation.
        const std::string text = program ? static_cast<FakeProgram*>(program)->text : "null";
        device->DestroyGpuProgram(program);
        return text;
    }
};
} // namespace

TEST(GpuProgramKinds, LongerPrefixesAreRecognisedBeforeShorterOnes)
{
    struct Case
    {
        const char* source;
        GpuProgramKind kind;
        size_t removed;
    };
    // "!!GLES31AEPx" also begins with "!!GLES31" and "!!GLES", so testing a shorter prefix first
    // would report the wrong kind and cut too little. The count is the prefix length, 11 in that
    // row, and 0 for kinds whose text is passed on whole.
    const Case cases[] = {
        {"!!GLES31AEPx", kGpuProgramGLES31AEP, 11},
        {"!!GLES31x", kGpuProgramGLES31, 8},
        {"!!GLES3x", kGpuProgramGLES3, 7},
        {"!!GLESx", kGpuProgramGLES, 6},
        {"!!GLSL", kGpuProgramGLSL, 0},
        {"!!GL3x", kGpuProgramGL3x, 6},
        {"!!GL4x ", kGpuProgramGL4x, 6},
        {"metal_fs", kGpuProgramMetal, 0},
        {"vs_4_0_level_9", kGpuProgramDirect3D, 0},
        {"agal_ps", kGpuProgramAGAL, 0},
        {"3.0-!!ARBfp1.0", kGpuProgramARB, 0},
        {"!!GLE", kGpuProgramUnknown, 0},
        {"", kGpuProgramUnknown, 0},
    };
    for (const Case& c : cases)
    {
        // Starts at a count no row expects, so the rows with 0 prove that the value is written
        // even for unknown text.
        size_t removed = 99;
        EXPECT_EQ(DetectGpuProgramKind(c.source, &removed), c.kind) << c.source;
        EXPECT_EQ(removed, c.removed) << c.source;
    }
}

TEST_F(GpuProgramCreation, GLESKindsNeedAFittingLevelOrTheCompatibilityFlag)
{
    struct Case
    {
        int renderer;
        int level;
        bool es30;
        bool es31;
        const char* source;
        const char* created;
    };
    // The flags stand in for a missing level: the AEP text is refused at level 3, but passes at
    // level 3 with the ES 3.1 flag or at level 4 without it. They don't help on another renderer,
    // as the row with renderer 16 and both flags set shows.
    const Case cases[] = {
        {11, 3, false, false, "!!GLES31AEPbody", "null"},
        {11, 3, false, true, "!!GLES31AEPbody", "body"},
        {11, 4, false, false, "!!GLES31AEPbody", "body"},
        {11, 1, false, false, "!!GLES3body", "null"},
        {11, 1, true, false, "!!GLES3body", "body"},
        {11, 4, false, false, "!!GLESbody", "body"},
        {17, 7, false, false, "!!GL3xbody", "body"},
        {17, 7, false, false, "!!GL4xbody", "null"},
        {17, 12, false, false, "!!GL4xbody", "body"},
        {16, 0, true, true, "!!GLESbody", "null"},
        {16, 0, false, false, "metal_fs body", "metal_fs body"},
        {11, 2, false, false, "metal_fs body", "null"},
        {11, 2, false, false, "!!GLSLbody", "null"},
        {11, 2, false, false, "vs_5_0 body", "null"},
        {11, 2, false, false, "agal_vs body", "null"},
    };
    for (const Case& c : cases)
    {
        device->SetRenderer(c.renderer);
        device->apiLevel = c.level;
        // The capabilities are global and set anew for each row; the base TearDown puts the saved
        // ones back.
        GetGfxCaps().acceptsES30Programs = c.es30;
        GetGfxCaps().acceptsES31Programs = c.es31;
        EXPECT_EQ(Create(c.source), c.created) << c.renderer << " " << c.level << " " << c.source;
    }
}

TEST_F(GpuProgramCreation, UnsupportedKindsFollowTheDevice)
{
    struct Case
    {
        int renderer;
        int level;
        const char* source;
        bool unsupported;
    };
    // This query is looser than creation: "agal_ps" and unrecognised text are not reported as
    // unsupported, although creating a program from such text yields null.
    const Case cases[] = {
        {4, 0, "!!GLSL", false},    {11, 2, "!!GLSL", true},   {11, 2, "!!GLES3 x", false}, {11, 1, "!!GLES3 x", true},
        {16, 0, "!!GLES x", true},  {11, 2, "metal_fs", true}, {16, 0, "metal_vs", false},  {17, 6, "!!GL3x", false},
        {11, 2, "!!GL3x", true},    {11, 2, "ps_dx11", true},  {11, 2, "!!ARBvp1.0", true}, {11, 2, "agal_ps", false},
        {11, 2, "anything", false},
    };
    for (const Case& c : cases)
    {
        // The query takes only the source text, so renderer and level must be set on the current
        // device before it is called.
        device->SetRenderer(c.renderer);
        device->apiLevel = c.level;
        EXPECT_EQ(IsGpuProgramKindUnsupported(c.source), c.unsupported) << c.renderer << " " << c.source;
    }
}

TEST_F(GpuProgramCreation, RefusedTextsSayWhy)
{
    // Has to exist before the first Create, because it captures what is logged during its own
    // lifetime.
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
    EXPECT_EQ(Create("!!error"), "null");
    EXPECT_EQ(Create(""), "null");
    EXPECT_EQ(Create("abc"), "null");
    EXPECT_EQ(Create("0123456789abcdefghijklmnopqrstuvwxyz0123"), "null");
    EXPECT_TRUE(log.ConsoleContains("Shader had programs with errors, disabling subshader"));
    EXPECT_EQ(log.Count("GpuProgram creation error: empty shader string"), 1u);
    EXPECT_EQ(log.Count("Failed to create a shader variant (starts with 'abc'). You probably have precompiled "
                        "shader asset from an old Velto version."),
              1u);
    // At most ten characters of the text are quoted: the 40-character source appears as
    // '0123456789', the shorter 'abc' in full.
    EXPECT_EQ(log.Count("Failed to create a shader variant (starts with '0123456789'). You probably have "
                        "precompiled shader asset from an old Velto version."),
              1u);
}

TEST_F(GpuProgramCreation, ANewProgramsConstantBuffersAreRegisteredWithTheDevice)
{
    // Replaces the fixture's factory for this test with one that fills the parameter set, as a
    // compiling factory would. The lambda captures nothing, so it can be registered in place of a
    // plain function.
    SetGpuProgramFactory(kGpuProgramFactoryGLSL,
                         [](const char* text, GpuProgramCreationInfo& info) -> GpuProgram*
                         {
                             GpuProgramParamSet* set = info.GetOrCreateParamSet();
                             set->AddConstantBuffer(3, 20, 0);
                             set->AddConstantBuffer(4, 64, 1);
                             return new FakeProgram(text);
                         });
    EXPECT_EQ(Create("!!GLES3body"), "body");
    // One registration per constant buffer, in the order they were added, so the last one seen is
    // name 4. Its size of 64 is already a multiple of 16 and arrives unchanged.
    EXPECT_EQ(device->Count("RegisterConstantBuffer"), 2u);
    EXPECT_EQ(device->LastArgs("RegisterConstantBuffer"), "4, 64");
}

TEST(GpuProgramCreationInfo, OwnsTheParamSetAndBindingsItHandsOut)
{
    GpuProgramCreationInfo info;
    EXPECT_STREQ(info.programName, "<unknown>");
    EXPECT_EQ(info.paramSet, nullptr);
    GpuProgramParamSet* set = info.GetOrCreateParamSet();
    // The set is made on the first request and the same one is returned afterwards, so records
    // added through either pointer end up together. The test deletes neither object, since the
    // info keeps ownership.
    EXPECT_EQ(info.GetOrCreateParamSet(), set);
    VertexChannelBindings* bindings = info.GetOrCreateChannelBindings();
    EXPECT_EQ(bindings->targetMask, 0u);
}

TEST(ShaderBlocks, BlocksAreCutOutWithTheirNestingAndTheRestIsKept)
{
    struct Case
    {
        const char* source;
        const char* block;
        const char* remainder;
    };
    // A block begins right after the symbol, so the newline, tab or space behind it belongs to the
    // block. The line break after the closing directive is dropped: "a#ifdef VERTEX\nv\n#endif\nb"
    // gives "\nv\n" and leaves "ab". Inner #if lines are counted, so their #endif doesn't close
    // the block. Several blocks of one symbol are joined in order.
    const Case cases[] = {
        // No opener: no block, the whole text remains.
        {"void main(){}", "", "void main(){}"},
        // The symbol continued by a letter is another symbol.
        {"#ifdef VERTEXES\nx\n#endif\n", "", "#ifdef VERTEXES\nx\n#endif\n"},
        {"a#ifdef VERTEX\nv\n#endif\nb", "\nv\n", "ab"},
        {"#ifdef VERTEX\n#if A\nin\n#endif\nv\n#endif\nrest", "\n#if A\nin\n#endif\nv\n", "rest"},
        {"#ifdef VERTEX\n1\n#endif\nmid#ifdef VERTEX\t2\n#endif\nend", "\n1\n\t2\n", "midend"},
        // A text that ends with the closing directive.
        {"#ifdef VERTEX\nv\n#endif", "\nv\n", ""},
        {"#ifdef VERTEX\nv\n#endif\n", "\nv\n", ""},
        // No closing directive: the block is not taken.
        {"#ifdef VERTEX\nv\n", "", "#ifdef VERTEX\nv\n"},
        // An opener at the very end of the text.
        {"x#ifdef VERTEX", "", "x#ifdef VERTEX"},
        // A second block directly after the first one's closing directive.
        {"#ifdef VERTEX 1#endif#ifdef VERTEX 2#endif", " 1 2", ""},
    };
    for (const Case& c : cases)
    {
        // Filled beforehand to prove that the remainder is replaced and not appended to, also when
        // no block is found.
        std::string remainder = "stale";
        EXPECT_EQ(ExtractShaderBlock("VERTEX", c.source, &remainder), c.block) << c.source;
        EXPECT_EQ(remainder, c.remainder) << c.source;
    }
    EXPECT_EQ(ExtractShaderBlock("FRAGMENT", "#ifdef FRAGMENT\nf\n#endif\n"), "\nf\n") << "no remainder wanted";
}
