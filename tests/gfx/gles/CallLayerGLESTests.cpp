// The call layer against the recording fake: extension queries, the state
// shadow, compile and link reports, draws and buffer deletion.
#include "core/log/CommandLine.h"
#include "Runtime/gfx/GfxDeviceTypes.h"
#include "Runtime/gfx/gles/CallLayerGLES.h"
#include "tests/gfx/gles/FakeGL.h"
#include "tests/support/ScopedLogCapture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using fakegl::FakeGL;
using velto::test::ScopedLogCapture;

namespace
{
// Drives the call layer with a fake GL that answers lookups and records the calls it receives. A
// test first sets the fake's extensions, missing entry points or status values, then initialises
// the layer, acts on it and compares the recorded calls with the layer's own shadow of the state.
// Tests that need an untouched cache or several configurations build their own layer and fake
// instead of using the fixture's.
class CallLayerTest : public ::testing::Test
{
protected:
    // Whatever the fake should report about extensions and missing entry points must be set before
    // this call. The reset makes the state cache valid, and clearing the record last leaves only
    // the calls the test itself causes.
    void Init(int level)
    {
        ScopedLogCapture quiet(ScopedLogCapture::Source::kCallback);
        gl.Init(nullptr, level, fake.Source(), caps);
        gl.ResetStateCache(nullptr);
        fake.ClearCalls();
    }
    FakeGL fake;
    GfxCapsGLES caps;
    CallLayerGLES gl;
};
} // namespace

TEST_F(CallLayerTest, HasExtensionAtLevelOneMatchesWholeNamesOnly)
{
    // The first occurrence of the name starts a longer one; the exact name
    // comes later and must still be found.
    fake.extensionString = "GL_OES_texture_float_linear GL_EXT_a GL_OES_texture_float";
    // With the indexed query withheld, the answer has to come from the single extension string.
    fake.missing = {"glGetStringi"};
    Init(kGLApiES20);
    EXPECT_TRUE(gl.HasExtension("GL_OES_texture_float"));
    EXPECT_TRUE(gl.HasExtension("GL_OES_texture_float_linear"));
    // "GL_OES_texture" and "GL_EXT" only begin listed names and "_a" only ends one, so a plain
    // substring search would wrongly accept all three.
    EXPECT_FALSE(gl.HasExtension("GL_OES_texture"));
    EXPECT_FALSE(gl.HasExtension("GL_EXT"));
    EXPECT_FALSE(gl.HasExtension("_a"));
}

TEST_F(CallLayerTest, HasExtensionAtLevelTwoWalksTheIndexedList)
{
    fake.extensions = {"GL_EXT_one", "GL_EXT_two"};
    Init(kGLApiES30);
    EXPECT_TRUE(gl.HasExtension("GL_EXT_two"));
    EXPECT_FALSE(gl.HasExtension("GL_EXT_tw"));
    // A space goes before each name, so the joined string starts with one.
    EXPECT_EQ(gl.GetExtensionString(), " GL_EXT_one GL_EXT_two");
}

TEST_F(CallLayerTest, NoExtensionsOptionHidesEveryExtension)
{
    static const char* const kArgs[] = {"test", "-no-extensions"};
    ParseCommandLine(2, kArgs);
    fake.extensions = {"GL_EXT_one"};
    Init(kGLApiES30);
    const bool found = gl.HasExtension("GL_EXT_one");
    // The options are process-wide, so they are put back before the result is checked, and later
    // tests see extensions again.
    static const char* const kNone[] = {"test"};
    ParseCommandLine(1, kNone);
    EXPECT_FALSE(found);
}

TEST_F(CallLayerTest, ExtensionEntryPointsAreLookedUpOnlyWhenListed)
{
    // Without the extension no discard entry is taken even though a lookup
    // would answer.
    fake.missing = {"glInvalidateFramebuffer", "glGetStringi"};
    Init(kGLApiES20);
    EXPECT_EQ(gl.EntryPoints().glInvalidateFramebuffer, nullptr);

    // Same missing core name, but now with the extension listed: a filled slot can only have come
    // from the extension's own entry point.
    FakeGL listed;
    listed.missing = {"glInvalidateFramebuffer", "glGetStringi"};
    listed.extensionString = "GL_EXT_discard_framebuffer";
    CallLayerGLES other;
    GfxCapsGLES otherCaps;
    ScopedLogCapture quiet;
    other.Init(nullptr, kGLApiES20, listed.Source(), otherCaps);
    EXPECT_NE(other.EntryPoints().glInvalidateFramebuffer, nullptr);
    EXPECT_TRUE(otherCaps.hasInvalidateFramebuffer);
}

namespace
{
// Records every name asked of the source, with how it was asked, and answers
// from the fake.
struct LookupLog
{
    std::vector<std::string> core, extension;
    GLEntryPointSource inner;
};
// The logging lookups reach their log through this pointer, since they ignore their user argument.
// It is set only while LoadedLayer::Init runs, and a lookup outside that time would dereference
// null.
LookupLog* gLookupLog = nullptr;
void* LoggedCore(const char* name, void*)
{
    gLookupLog->core.push_back(name);
    return gLookupLog->inner.core(name, gLookupLog->inner.user);
}
void* LoggedExtension(const char* name, void*)
{
    gLookupLog->extension.push_back(name);
    return gLookupLog->inner.extension(name, gLookupLog->inner.user);
}
bool Asked(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A layer with its own fake, caps and log, so that one test can compare several configurations
// without mixing their lookups.
struct LoadedLayer
{
    LookupLog log;
    FakeGL fake;
    GfxCapsGLES caps;
    CallLayerGLES gl;
    void Init(int level)
    {
        // The real source is stored first because both logging functions forward to it, with its
        // own user pointer. The source handed to the layer carries a null user.
        log.inner = fake.Source();
        gLookupLog = &log;
        GLEntryPointSource source = {&LoggedCore, &LoggedExtension, nullptr};
        ScopedLogCapture quiet(ScopedLogCapture::Source::kCallback);
        gl.Init(nullptr, level, source, caps);
        gLookupLog = nullptr;
    }
};
} // namespace

TEST(CallLayerEntryPoints, EveryNamedEntryPointIsLookedUpAndExtensionFormsOnlyWhenListed)
{
    LoadedLayer es;
    es.fake.extensions = {"GL_EXT_disjoint_timer_query"};
    // Both core names are withheld, but only the timer-query extension is listed: the counter slot
    // gets filled and the debug slot must stay null.
    es.fake.missing = {"glQueryCounter", "glDebugMessageControl"};
    es.Init(kGLApiES30);
    // Core, direct-state and program-uniform names, asked whatever the level.
    for (const char* name : {"glGetInternalformativ", "glProgramUniformMatrix4x3fv", "glCreateTextures",
                             "glVertexArrayVertexBuffers", "glTexStorage2DMultisample", "glGetProgramBinary"})
        EXPECT_TRUE(Asked(es.log.core, name)) << name;
    // Listed: the timer-query form fills the missing counter slot.
    EXPECT_TRUE(Asked(es.log.extension, "glQueryCounterEXT"));
    EXPECT_NE(es.gl.EntryPoints().glQueryCounter, nullptr);
    // Not listed: no extension form is asked, the slot stays null.
    for (const char* name : {"glDebugMessageControlKHR", "glTextureStorage2DEXT", "glMapBufferOES"})
        EXPECT_FALSE(Asked(es.log.extension, name)) << name;
    EXPECT_EQ(es.gl.EntryPoints().glDebugMessageControl, nullptr);
    // The named-object paths stay off on ES even with the entry points.
    EXPECT_NE(es.gl.EntryPoints().glCreateTextures, nullptr);
    // Having glCreateTextures is not enough: the mode also depends on the API level, so it stays 0
    // here.
    EXPECT_EQ(es.caps.dsaMode, 0);

    LoadedLayer debug;
    debug.fake.extensions = {"GL_KHR_debug", "GL_EXT_debug_marker"};
    // The debug entries are missing under their plain names, so the filled slots show that the KHR
    // forms were used.
    debug.fake.missing = {"glDebugMessageControl", "glObjectLabel"};
    debug.Init(kGLApiES30);
    EXPECT_TRUE(Asked(debug.log.extension, "glDebugMessageControlKHR"));
    EXPECT_NE(debug.gl.EntryPoints().glDebugMessageControl, nullptr);
    EXPECT_NE(debug.gl.EntryPoints().glObjectLabel, nullptr);
    EXPECT_NE(debug.gl.EntryPoints().glPushGroupMarker, nullptr);

    // Desktop levels take the plain names, then the ARB forms for what is
    // still missing.
    LoadedLayer desktop;
    // GL_KHR_debug is listed here too, yet the KHR-suffixed name must not be asked at a desktop
    // level. Only glDebugMessageInsert is missing, and its ARB form fills the slot.
    desktop.fake.extensions = {"GL_KHR_debug", "GL_ARB_debug_output"};
    desktop.fake.missing = {"glDebugMessageInsert"};
    desktop.Init(kGLApiCore45);
    EXPECT_FALSE(Asked(desktop.log.extension, "glDebugMessageControlKHR"));
    EXPECT_TRUE(Asked(desktop.log.extension, "glDebugMessageInsertARB"));
    EXPECT_NE(desktop.gl.EntryPoints().glDebugMessageInsert, nullptr);
}

TEST_F(CallLayerTest, BindFramebufferComparesEvenBeforeTheCacheIsValid)
{
    FakeGL f;
    CallLayerGLES fresh;
    GfxCapsGLES c;
    ScopedLogCapture quiet;
    // Initialised directly, without the fixture's ResetStateCache, because the point is how a bind
    // behaves before the cache is valid.
    fresh.Init(nullptr, kGLApiES30, f.Source(), c);
    f.ClearCalls();
    // The shadow starts with framebuffer 0, so binding 0 changes nothing and returns false.
    // Binding 5 twice then reaches GL once.
    EXPECT_FALSE(fresh.BindFramebuffer(kGLFramebufferDraw, 0));
    EXPECT_EQ(f.Count("glBindFramebuffer"), 0u);
    EXPECT_TRUE(fresh.BindFramebuffer(kGLFramebufferDraw, 5));
    EXPECT_FALSE(fresh.BindFramebuffer(kGLFramebufferDraw, 5));
    EXPECT_EQ(f.Count("glBindFramebuffer"), 1u);
}

TEST_F(CallLayerTest, WithoutSeparateTargetsADrawBindAlsoMovesTheReadBinding)
{
    fake.extensionString = "";
    fake.missing = {"glGetStringi"};
    Init(kGLApiES20);
    ASSERT_FALSE(caps.hasSeparateReadDrawFramebuffer);
    gl.BindFramebuffer(kGLFramebufferDraw, 7);
    EXPECT_EQ(gl.GetFramebufferBinding(kGLFramebufferRead), 7u);
    // Without separate targets the draw bind goes out on the common target, which is why the
    // shadow has to move the read binding as well.
    EXPECT_EQ(fake.Calls("glBindFramebuffer").at(0).args.at(0), GL_FRAMEBUFFER);
}

TEST_F(CallLayerTest, RedundantStateCallsAreSkippedOnlyWhileTheCacheIsValid)
{
    Init(kGLApiES30);
    gl.Enable(kGLCapBlend);
    gl.Enable(kGLCapBlend);
    gl.UseProgram(3);
    gl.UseProgram(3);
    gl.ActivateTextureUnitAndBind(2, 9, 2);
    gl.ActivateTextureUnitAndBind(2, 9, 2);
    gl.SetCullMode(1);
    gl.SetCullMode(1);
    EXPECT_EQ(fake.Count("glEnable"), 1u); // culling was already on after the reset
    EXPECT_EQ(fake.Count("glUseProgram"), 1u);
    // The reset leaves unit zero active, so the first bind needs one switch of unit and the repeat
    // needs neither a switch nor a bind.
    EXPECT_EQ(fake.Count("glActiveTexture"), 1u);
    EXPECT_EQ(fake.Count("glBindTexture"), 1u);
    EXPECT_EQ(fake.Count("glCullFace"), 1u);
}

TEST_F(CallLayerTest, TheTessellationFlagChangesOnlyWithTheProgram)
{
    Init(kGLApiES31);
    gl.UseProgram(4, true);
    // Program 4 is already current, so this call is skipped as redundant and its flag is skipped
    // with it. The draw below therefore still uses patches.
    gl.UseProgram(4, false);
    gl.DrawArrays(kPrimitiveTriangles, 0, 3, 1);
    EXPECT_EQ(fake.Calls("glDrawArrays").at(0).args.at(0), GL_PATCHES);
}

TEST_F(CallLayerTest, DrawElementsDropsTheBaseVertexWithoutSupport)
{
    fake.missing = {"glDrawElementsBaseVertex", "glDrawElementsInstancedBaseVertex"};
    Init(kGLApiES30);
    ASSERT_FALSE(caps.hasBaseVertex);
    // The base vertex of 10 is dropped and a plain glDrawElements goes out, as there is one
    // instance.
    gl.DrawElements(kPrimitiveTriangles, nullptr, 6, 10, 1);
    EXPECT_EQ(fake.Count("glDrawElements"), 1u);
    // Three instances select the instanced call, again without a base vertex.
    gl.DrawElements(kPrimitiveTriangles, nullptr, 6, 0, 3);
    EXPECT_EQ(fake.Count("glDrawElementsInstanced"), 1u);
}

TEST_F(CallLayerTest, DeletingABufferClearsItsBindingsFirst)
{
    Init(kGLApiES30);
    gl.BindUniformBuffer(5, 42);
    gl.SetVertexAttribute(0, 42, kGLAttribFloat, 3, 0, 12, 0);
    // Clears the record of the two binds above, so that everything counted below comes from the
    // deletion.
    fake.ClearCalls();
    uint32_t name = 42;
    gl.DeleteBuffer(name);
    const auto bases = fake.Calls("glBindBufferBase");
    ASSERT_EQ(bases.size(), 1u);
    EXPECT_EQ(bases[0].args.at(1), 5);
    // Buffer 0 goes to uniform slot 5, the one that held 42. Slots that did not hold it get no
    // call.
    EXPECT_EQ(bases[0].args.at(2), 0);
    EXPECT_EQ(fake.Calls("glBindBuffer").at(0).args.at(0), GL_ARRAY_BUFFER);
    EXPECT_EQ(fake.Count("glDeleteBuffers"), 1u);
    // The name is passed by reference and overwritten, so the caller's variable no longer refers
    // to the deleted buffer.
    EXPECT_EQ(name, kGLInvalidName);

    fake.ClearCalls();
    // Zero means no buffer, so empty uniform slots must not be mistaken for bindings of it and
    // reset one by one.
    uint32_t zero = 0;
    gl.DeleteBuffer(zero);
    EXPECT_EQ(fake.Count("glBindBufferBase"), 0u);
}

TEST_F(CallLayerTest, CompileAndLinkFailuresReportAndDeleteTheObject)
{
    Init(kGLApiES30);
    fake.compileStatus = 0;
    {
        // Each capture has its own block, so the messages of one failure are not counted with
        // those of the next.
        ScopedLogCapture log;
        uint32_t shader = gl.CreateShader(kGLStageVertex, "bad");
        EXPECT_FALSE(gl.CheckShader(shader));
        EXPECT_EQ(shader, kGLInvalidName);
        EXPECT_EQ(log.CountExact("GLSL compilation failed, no infolog provided"), 1u);
        EXPECT_EQ(fake.Count("glDeleteShader"), 1u);
    }
    {
        // With a log available the report changes to a header followed by the driver's text,
        // instead of the fixed message.
        fake.infoLog = "0:1: syntax error";
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        uint32_t shader = gl.CreateShader(kGLStageVertex, "bad");
        EXPECT_FALSE(gl.CheckShader(shader));
        EXPECT_TRUE(log.ConsoleContains("-------- GLSL error:\n\n"));
        EXPECT_TRUE(log.ConsoleContains("0:1: syntax error"));
    }
    fake.linkStatus = 0;
    // Cleared so that the link failure takes the branch for a missing log rather than printing the
    // compile error left from above.
    fake.infoLog.clear();
    ScopedLogCapture log;
    uint32_t program = gl.CreateProgram(1, 0, 0, 0, 2);
    gl.LinkProgram(program);
    EXPECT_FALSE(gl.CheckProgram(program));
    EXPECT_EQ(log.CountExact("-------- GLSL link failed, no info log provided."), 1u);
    EXPECT_EQ(fake.Count("glDeleteProgram"), 1u);
}

TEST_F(CallLayerTest, ResetStateCacheLeavesUnitZeroActiveWithNothingBound)
{
    Init(kGLApiES30);
    // Init has already reset once and cleared the record, so the activations read below belong to
    // this second reset alone.
    gl.ResetStateCache(nullptr);
    EXPECT_EQ(gl.GetActiveTextureUnit(), 0);
    for (int unit = 0; unit < caps.maxTexUnits; ++unit)
        EXPECT_EQ(gl.GetBoundTexture(unit), 0u);
    const auto activations = fake.Calls("glActiveTexture");
    ASSERT_FALSE(activations.empty());
    // Only the last activation matters: the reset may visit other units, but it must end on unit
    // zero to agree with the shadow.
    EXPECT_EQ(activations.back().args.at(0), GL_TEXTURE0);
    EXPECT_TRUE(gl.IsCacheValid());
}

TEST_F(CallLayerTest, GLCallsAreCountedInTheLayer)
{
    Init(kGLApiES30);
    // The count is compared as a difference because initialising has already made calls. The
    // second Enable is absorbed by the shadow and adds nothing.
    const uint64_t before = gl.GetCallCount();
    gl.Enable(kGLCapDepthTest);
    gl.Enable(kGLCapDepthTest);
    EXPECT_EQ(gl.GetCallCount() - before, 1u);
}

#if !defined(NDEBUG) || defined(VELTO_SANITIZER_BUILD)
TEST_F(CallLayerTest, ACallFromAnotherThreadStopsTheProcess)
{
    Init(kGLApiES30);
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The layer belongs to the thread that initialised it, and GL() asserts when another one calls
    // it. The statement starts a thread itself, so the threadsafe style is chosen, which runs the
    // test binary afresh for the child process.
    EXPECT_DEATH(
        {
            std::thread other([this] { gl.GL(); });
            other.join();
        },
        "Assertion failed");
}
#endif
