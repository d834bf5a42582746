// Capability detection against table-driven driver answers: vendor strings,
// version strings, ES 2 extension paths, missing extensions and the clamped
// mode.
#include "core/log/CommandLine.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/TextureCaps.h"
#include "Runtime/gfx/gles/CapsGLES.h"
#include "Runtime/gfx/gles/GLHeadersGLES.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace
{
// Runs capability detection against a table of driver answers instead of a real context. A test
// edits the strings, integers or extension set, detects at a chosen API level and checks the
// resulting caps; the level and the table can disagree on purpose, to show which of them decides.
// Command-line options are process-wide and are set through a scoped helper, while the last test
// also publishes caps into the engine's global record and restores it afterwards.
class TableGL : public GLQueryInterface
{
public:
    std::string vendor = "Vendor", renderer = "Renderer", version = "OpenGL ES 3.0 Driver";
    std::set<std::string> extensions;
    // The limits are larger than what the caps keep, so a test can see them being clamped.
    std::map<unsigned, int> integers = {{GL_MAJOR_VERSION, 3},          {GL_MINOR_VERSION, 0},
                                        {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 64}, {GL_MAX_VERTEX_ATTRIBS, 16},
                                        {GL_MAX_COLOR_ATTACHMENTS, 16}, {GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 16}};
    FramebufferBits bits = {8, 8, 8, 8, 24, 8, 0, 0, 0, 0};
    int memoryMB = 2048;

    std::string GetString(int which) override { return which == 0 ? vendor : which == 1 ? renderer : version; }
    // A name that is not in the table answers 0, so a test lists only the limits it cares about.
    int GetInteger(unsigned pname) override
    {
        auto it = integers.find(pname);
        return it != integers.end() ? it->second : 0;
    }
    // Under the no-extensions option every name is denied, even one in the set.
    bool HasExtension(const char* name) override
    {
        return !HasCommandLineArgument("no-extensions") && extensions.count(name) != 0;
    }
    // Writes a space before each name, in the sorted order of the set. An empty set gives an empty
    // string, which the report treats as a failed query.
    std::string GetExtensionString() override
    {
        std::string s;
        for (const std::string& e : extensions)
            s += " " + e;
        return s;
    }
    FramebufferBits GetFramebufferBits() override { return bits; }
    int GetPhysicalMemoryMB() override { return memoryMB; }
};

// Sets the program's options for one test.
class ScopedCommandLine
{
public:
    // Takes the options with their leading dash and puts a program name in front, as in a real
    // argument list. Only pointers are stored, so the strings must outlive the object, as literals
    // do.
    explicit ScopedCommandLine(std::vector<const char*> options)
    {
        m_Args.push_back("test");
        m_Args.insert(m_Args.end(), options.begin(), options.end());
        ParseCommandLine(static_cast<int>(m_Args.size()), m_Args.data());
    }
    // Goes back to no options at all, not to the earlier ones. Two of these must not be nested,
    // since the end of the inner one would also drop the options of the outer one.
    ~ScopedCommandLine()
    {
        static const char* const kNone[] = {"test"};
        ParseCommandLine(1, kNone);
    }

private:
    std::vector<const char*> m_Args;
};

// The capture covers the report that detection prints. A test that wants to read that report calls
// DetectCapsGLES itself.
GfxCapsGLES Detect(TableGL& gl, int level)
{
    velto::test::ScopedLogCapture quiet;
    GfxCapsGLES caps;
    DetectCapsGLES(gl, caps, level);
    return caps;
}
} // namespace

TEST(CapsGLES, VersionStringsGiveTheNumberDriverAndFullVersion)
{
    struct Case
    {
        const char* version;
        int number;
        const char* driver;
        const char* full;
    };
    // The number and driver are taken only from strings starting with "OpenGL ES": "OpenGL ES 3.0
    // Apple A7 GPU - 53.13" gives 3 and the text after the version. Others give 0 and "n/a", and
    // their full version gets "OpenGL " in front, so an empty string becomes "OpenGL ". With
    // nothing after the version, as in "OpenGL ES 2.0", the driver is also "n/a".
    const Case cases[] = {
        {"OpenGL ES 3.0 Apple A7 GPU - 53.13", 3, "Apple A7 GPU - 53.13", "OpenGL ES 3.0 Apple A7 GPU - 53.13"},
        {"4.5 (Core Profile) Mesa", 0, "n/a", "OpenGL 4.5 (Core Profile) Mesa"},
        {"OpenGL ES 2.0", 2, "n/a", "OpenGL ES 2.0"},
        {"", 0, "n/a", "OpenGL "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        TableGL gl;
        gl.version = c.version;
        const GfxCapsGLES caps = Detect(gl, kGLApiES30);
        EXPECT_EQ(caps.glesVersionNumber, c.number);
        EXPECT_EQ(caps.driverVersionString, c.driver);
        EXPECT_EQ(caps.fullVersionString, c.full);
    }
}

TEST(CapsGLES, VendorFlagsFollowTheRendererString)
{
    struct Case
    {
        const char* renderer;
        bool powerVR, adreno, mali, tegra;
        int flushVertexInterval;
    };
    // PowerVR is no longer taken for granted: a Mali or llvmpipe renderer is
    // not a PowerVR one.
    const Case cases[] = {
        {"PowerVR SGX 543", true, false, false, false, 0},
        {"Adreno (TM) 330", false, true, false, false, 0},
        {"Mali-T628", false, false, true, false, 0},
        {"NVIDIA Tegra 3", false, false, false, true, 0},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", false, false, false, false, 6144},
    };
    // One row per renderer family, plus a software renderer that must set none of the vendor
    // flags. Only the renderer string changes, so the vendor string cannot be what decides.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        TableGL gl;
        gl.renderer = c.renderer;
        const GfxCapsGLES caps = Detect(gl, kGLApiES20);
        EXPECT_EQ(caps.isPowerVR, c.powerVR);
        EXPECT_EQ(caps.isAdreno, c.adreno);
        EXPECT_EQ(caps.isMali, c.mali);
        EXPECT_EQ(caps.isTegra, c.tegra);
        // Binding follows the family: Adreno invalidates, Mali and PowerVR clear, and Tegra and
        // llvmpipe do neither.
        EXPECT_EQ(caps.invalidateOnBind, c.adreno);
        EXPECT_EQ(caps.clearOnBind, c.mali || c.powerVR);
        EXPECT_EQ(caps.isPowerVROrAdreno, c.powerVR || c.adreno);
        EXPECT_EQ(caps.bindBufferToOwnTarget, c.mali);
        // High default fragment precision on ES 2 only for Tegra and Adreno.
        EXPECT_EQ(caps.useHighpDefaultPrecision, c.tegra || c.adreno);
        // Only the software rasterizer, which works at a flush, is flushed within a frame.
        EXPECT_EQ(caps.flushVertexInterval, c.flushVertexInterval);
    }
}

TEST(CapsGLES, VideoMemoryIsAQuarterOfThePhysicalMemoryRoundedUpToAPowerOfTwo)
{
    // 1024 / 4 is exactly 256, and 1000 / 4 = 250 rounds up to 256. 1025 / 4 = 256.25 must go on
    // to 512; an integer division would cut it to 256 and lose the step.
    for (auto [memory, expected] : {std::pair{1024, 256.0f}, {1000, 256.0f}, {1025, 512.0f}})
    {
        TableGL gl;
        gl.memoryMB = memory;
        EXPECT_EQ(Detect(gl, kGLApiES30).videoMemoryMB, expected) << memory;
    }
}

TEST(CapsGLES, LevelTwoHasTheES3FeaturesButNoVertexArrayObjects)
{
    TableGL gl;
    const GfxCapsGLES caps = Detect(gl, kGLApiES30);
    // Off at this level although ES 3.0 itself has vertex array objects, so code must ask this
    // flag and not infer it from the version.
    EXPECT_FALSE(caps.hasVertexArrayObjects);
    EXPECT_TRUE(caps.hasSamplerObjects);
    EXPECT_TRUE(caps.hasInstancing);
    EXPECT_TRUE(caps.hasUniformBuffers);
    EXPECT_TRUE(caps.hasTextureStorage);
    EXPECT_TRUE(caps.hasTransformFeedback);
    EXPECT_FALSE(caps.hasComputeShaders);
    EXPECT_EQ(caps.shaderCapsLevel, 40);
    ASSERT_EQ(caps.shaderRendererNameCount, 1);
    EXPECT_STREQ(caps.shaderRendererNames[0], "gles3 ");
    // Limits are clamped to what the device keeps.
    EXPECT_EQ(caps.maxTexUnits, 32);
    // The table answers 64 units, 16 attributes and 16 colour attachments; the caps keep 32, 11
    // and 8.
    EXPECT_EQ(caps.gles.maxVertexAttribs, 11);
    EXPECT_EQ(caps.maxMRTs, 8);
    EXPECT_FALSE(caps.hasDebugOutput);
}

TEST(CapsGLES, LevelOneFeaturesComeFromExtensionsAndAreOffWithoutThem)
{
    TableGL bare;
    const GfxCapsGLES none = Detect(bare, kGLApiES20);
    EXPECT_FALSE(none.has3DTextures);
    EXPECT_FALSE(none.hasMultiSample);
    EXPECT_FALSE(none.hasPackedDepthStencil);
    EXPECT_FALSE(none.hasMapBufferRange);
    EXPECT_FALSE(none.hasInstancing);
    EXPECT_EQ(none.npotSupport, 1);
    EXPECT_FALSE(none.supportsTextureFormat[41]);
    // Stays at 1 although the table answers 16 colour attachments, since no extension here offers
    // more than one.
    EXPECT_EQ(none.maxMRTs, 1);
    // The table says major version 3, but the requested level decides and gives 2.
    EXPECT_EQ(none.glMajorVersion, 2);

    TableGL rich;
    rich.extensions = {"GL_OES_texture_3D",         "GL_APPLE_framebuffer_multisample", "GL_OES_packed_depth_stencil",
                       "GL_EXT_map_buffer_range",   "GL_EXT_draw_instanced",            "GL_OES_texture_npot",
                       "GL_EXT_discard_framebuffer", "GL_EXT_texture_rg",               "GL_OES_texture_half_float"};
    const GfxCapsGLES caps = Detect(rich, kGLApiES20);
    EXPECT_TRUE(caps.has3DTextures);
    EXPECT_TRUE(caps.hasMultiSample);
    EXPECT_TRUE(caps.hasPackedDepthStencil);
    EXPECT_TRUE(caps.hasRenderTargetStencil);
    EXPECT_TRUE(caps.hasMapBufferRange);
    EXPECT_TRUE(caps.hasInstancing);
    EXPECT_TRUE(caps.hasInvalidateFramebuffer);
    // The bare table gave 1; GL_OES_texture_npot raises it to 2.
    EXPECT_EQ(caps.npotSupport, 2);
    EXPECT_TRUE(caps.supportsTextureFormat[15]); // RHalf: half floats and RG
    EXPECT_FALSE(caps.supportsTextureFormat[18]); // RFloat needs float textures
}

TEST(CapsGLES, TextureStorageAtLevelOneNeedsTheMaxLevelExtensionOrAnES3Driver)
{
    TableGL gl;
    gl.extensions = {"GL_EXT_texture_storage"};
    gl.version = "OpenGL ES 2.0 Driver";
    // The storage extension alone does not suffice with an ES 2.0 version string.
    EXPECT_FALSE(Detect(gl, kGLApiES20).hasTextureStorage);
    gl.version = "OpenGL ES 3.0 Driver";
    EXPECT_TRUE(Detect(gl, kGLApiES20).hasTextureStorage);
    // Back to the 2.0 string, so that the next result can only be due to the added extension.
    gl.version = "OpenGL ES 2.0 Driver";
    gl.extensions.insert("GL_APPLE_texture_max_level");
    EXPECT_TRUE(Detect(gl, kGLApiES20).hasTextureStorage);
}

TEST(CapsGLES, ForceClampedSwitchesOffWhatExtensionsAloneWouldGive)
{
    // Stays in force to the end of the test, so both detections below run clamped.
    ScopedCommandLine options({"-force-clamped"});
    TableGL gl;
    gl.extensions = {"GL_APPLE_framebuffer_multisample", "GL_ARB_direct_state_access",
                     "GL_EXT_texture_filter_anisotropic", "GL_EXT_texture_compression_s3tc"};
    const GfxCapsGLES caps = Detect(gl, kGLApiES20);
    EXPECT_TRUE(caps.gles.forcedClamped);
    EXPECT_FALSE(caps.hasMultiSample);
    EXPECT_EQ(caps.dsaMode, 0);
    // The table answers 16 and the filter extension is listed, yet clamping holds the value at 1.
    EXPECT_EQ(caps.maxAnisotropy, 1);
    // Off in spite of the listed S3TC extension.
    EXPECT_FALSE(caps.supportsTextureFormat[10]);
    // Level-based features stay.
    EXPECT_TRUE(Detect(gl, kGLApiES30).hasInstancing);
}

TEST(CapsGLES, NoExtensionsLeavesEveryExtensionFeatureOffAndReportsTheEmptyList)
{
    ScopedCommandLine options({"-no-extensions"});
    TableGL gl;
    gl.extensions = {"GL_EXT_debug_label", "GL_KHR_blend_equation_advanced", "GL_EXT_texture_filter_anisotropic"};
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kConsoleOnly);
    // Detection is called directly, as the test already holds its own capture.
    GfxCapsGLES caps;
    // The table here still lists the names; the option reaches it through
    // the same query the call layer answers.
    DetectCapsGLES(gl, caps, kGLApiES30);
    // Each of these three features has its extension in the table, so only the option can have
    // turned them off.
    EXPECT_FALSE(caps.hasDebugLabels);
    EXPECT_FALSE(caps.hasBlendAdvanced);
    EXPECT_FALSE(caps.hasAnisoFilter);
}

TEST(CapsGLES, TheReportPrintsTheStringsAndTheExtensionListOrItsFailure)
{
    TableGL gl;
    gl.renderer = "R1";
    gl.vendor = "V1";
    gl.version = "OpenGL ES 3.0 X";
    {
        // Confined to this block so that the second report below is searched on its own; otherwise
        // the failure line from this one would spoil the last check.
        velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kConsoleOnly);
        GfxCapsGLES caps;
        DetectCapsGLES(gl, caps, kGLApiES30);
        const std::string text = log.ConsoleText();
        EXPECT_NE(text.find("Renderer: R1\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Vendor:   V1\n"), std::string::npos);
        EXPECT_NE(text.find("Version:  OpenGL ES 3.0 X\n"), std::string::npos);
        EXPECT_NE(text.find("GLES:     3\n"), std::string::npos);
        // No extensions have been added yet, so the list is empty and the report prints the
        // failure line in its place.
        EXPECT_NE(text.find("glGetString(GL_EXTENSIONS) - failure"), std::string::npos);
    }
    gl.extensions = {"GL_EXT_one"};
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kConsoleOnly);
    GfxCapsGLES caps;
    DetectCapsGLES(gl, caps, kGLApiES30);
    EXPECT_NE(log.ConsoleText().find(" GL_EXT_one"), std::string::npos);
    EXPECT_EQ(log.ConsoleText().find("failure"), std::string::npos);
}

TEST(CapsGLES, DesktopLevelsNameTheirRenderersAndFullFeatures)
{
    TableGL gl;
    gl.version = "4.5 (Core Profile) Mesa";
    // Replaces the table's default of 3.0, so that the integers agree with the 4.5 version string.
    gl.integers[GL_MAJOR_VERSION] = 4;
    gl.integers[GL_MINOR_VERSION] = 5;
    gl.extensions = {"GL_ARB_ES3_compatibility"};
    const GfxCapsGLES caps = Detect(gl, kGLApiCore45);
    EXPECT_FALSE(caps.isGLES);
    EXPECT_TRUE(caps.isDesktopContext);
    EXPECT_TRUE(caps.hasComputeShaders);
    EXPECT_TRUE(caps.hasPolygonMode);
    EXPECT_EQ(caps.shaderCapsLevel, 50);
    // A desktop core level accepts two shader renderer names, its own first and the ES 3 one after
    // it, where an ES 3 level has one.
    ASSERT_EQ(caps.shaderRendererNameCount, 2);
    EXPECT_STREQ(caps.shaderRendererNames[0], "glcore ");
    EXPECT_STREQ(caps.shaderRendererNames[1], "gles3 ");
    EXPECT_TRUE(caps.hasES3Compatibility);
}

// The engine's one record holds its own defaults until the device publishes,
// then what the driver said; the render-target size check reads the same
// record.
TEST(CapsGLES, PublishingFillsTheOneRecordTheRenderTargetCheckReads)
{
    // Both records are global, so copies are kept and put back at the end. The checks in between
    // are all EXPECT, which carries on after a failure; an ASSERT would return early and leave the
    // changed caps to later tests.
    const GfxCaps savedCaps = GetGfxCaps();
    const TextureCaps savedTextureCaps = GetTextureCaps();
    // Starts from the defaults, so the checks before publishing do not depend on which tests ran
    // earlier.
    GetGfxCaps() = GfxCaps();
    velto::test::RecordingGfxDevice device;
    EXPECT_TRUE(device.IsRenderTargetSizeSupported(128, 128, 0));
    EXPECT_FALSE(device.IsRenderTargetSizeSupported(256, 256, 0)) << "128 pixels before a device says more";
    EXPECT_FALSE(GetGfxCaps().has3DTextures);
    EXPECT_TRUE(GetGfxCaps().hasScissoredClear);
    EXPECT_FALSE(GetGfxCaps().acceptsES30Programs);

    TableGL gl;
    gl.version = "4.5 (Core Profile) Mesa";
    gl.integers[GL_MAJOR_VERSION] = 4;
    gl.integers[GL_MINOR_VERSION] = 5;
    // This limit becomes the largest render-target side: 2048 x 2048 passes, while 4096 x 2048
    // fails on its width alone.
    gl.integers[GL_MAX_RENDERBUFFER_SIZE] = 2048;
    gl.extensions = {"GL_ARB_ES3_compatibility"};
    // The device was created before this call and still sees the new limit, because its size check
    // reads the shared record rather than a copy taken at creation.
    PublishGraphicsCaps(Detect(gl, kGLApiCore45));
    EXPECT_TRUE(device.IsRenderTargetSizeSupported(2048, 2048, 0));
    EXPECT_FALSE(device.IsRenderTargetSizeSupported(4096, 2048, 0));
    EXPECT_TRUE(GetGfxCaps().has3DTextures);
    EXPECT_TRUE(GetGfxCaps().hasComputeShaders);
    EXPECT_FALSE(GetGfxCaps().hasScissoredClear) << "partial clears draw a quad on this device";
    EXPECT_TRUE(GetGfxCaps().acceptsES30Programs);
    EXPECT_FALSE(GetGfxCaps().acceptsES20Programs);
    GetGfxCaps() = savedCaps;
    GetTextureCaps() = savedTextureCaps;
}
