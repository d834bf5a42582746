// The one call of the canvas frame into managed code: the will-render hook
// finds the managed canvas's static method by name and raises its event
// before the canvases update.
#include "tests/support/ProcessTempFolder.h"
#include "Platform/ambrel/Ambrel.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "managed/engine-api/Canvas.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/ui/UITestSupport.h"

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace uimanagedtest
{
// Notes each will-render call and the dirty bits of the watched renderer at
// that moment (still set: the managed side runs before the canvas update).
struct Listener : ambrel::Object
{
    static std::vector<uint16_t>& Calls()
    {
        static std::vector<uint16_t> calls;
        return calls;
    }
    static UI::CanvasRenderer*& Watched()
    {
        static UI::CanvasRenderer* watched = nullptr;
        return watched;
    }
    static void Note() { Calls().push_back(Watched() != nullptr ? Watched()->GetDirtyFlags() : 0); }
};
} // namespace uimanagedtest

AMBREL_MANAGED_NAME(uimanagedtest::Listener, "UITests", "Listener")

AMBREL_REGISTER(UIManagedHookTestClasses)
{
    ambrel::DefineClass<uimanagedtest::Listener>("UITests.dll", "UITests", "Listener")
        .Method<&uimanagedtest::Listener::Note>("Note");
}

namespace
{
namespace VE = VeltoEngine;
using uimanagedtest::Listener;

std::vector<ScriptingImagePtr> gImages;
CommonScriptingClasses gCommon;

// The managed runtime over the build's classes, with the engine's assembly
// among the scripting manager's images (once per process).
void StartManaged()
{
    static bool started = false;
    if (!started)
    {
        const std::filesystem::path root = velto::test::MakeProcessTempFolder("velto-ui-managed");
        std::filesystem::create_directories(root / "Metadata");
        std::string error;
        ASSERT_TRUE(ambrel::WriteMetadataFile((root / "Metadata" / "global-metadata.dat").string().c_str(), &error))
            << error;
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(root.string().c_str(), root.string().c_str(), 1, argv));
        started = true;
        gImages = {ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll")};
        SetScriptingManagerTables(&gImages, &gCommon);
        // The engine's methods, as the scripting manager finds them at start;
        // entries of assemblies this test does not load only log.
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback,
                                            velto::test::ScopedLogCapture::Console::kSilence);
        FillCommonScriptingClasses(gCommon);
    }
    SetScriptingManagerTables(&gImages, &gCommon);
}

VE::WillRenderCanvasesHandler* Handler(const char* name)
{
    ambrel::Class* klass = ambrel::FindClassInAnyImage("UITests", "Listener");
    const ambrel::Method* method = nullptr;
    for (const ambrel::Method* m : klass->methods)
        if (m->name == name)
            method = m;
    return static_cast<VE::WillRenderCanvasesHandler*>(
        ambrel::NewDelegate(VE::ManagedClassOf<VE::WillRenderCanvasesHandler>(), nullptr, method));
}

class CanvasManagedHookTest : public ui_test::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        StartManaged();
        Listener::Calls().clear();
        VE::Canvas::willRenderCanvases = nullptr;
    }
    void TearDown() override
    {
        VE::Canvas::willRenderCanvases = nullptr;
        Listener::Watched() = nullptr;
        SetScriptingManagerTables(nullptr, nullptr);
        UITest::TearDown();
    }
};
} // namespace

TEST_F(CanvasManagedHookTest, WillRenderRunsBeforeTheCanvasUpdateEveryFrame)
{
    UI::Canvas& canvas = MakeCanvas("Canvas");
    UI::CanvasRenderer& renderer = MakeRenderer("Graphic", canvas.GetGameObject());
    SettleCanvases();
    Listener::Watched() = &renderer;
    VE::Canvas::add_willRenderCanvases(Handler("Note"));

    renderer.SetColor(ColorRGBA(1, 0, 0, 1));
    UI::PrepareCanvasesForRendering();
    UI::PrepareCanvasesForRendering();
    ASSERT_EQ(Listener::Calls().size(), 2u);
    EXPECT_EQ(Listener::Calls()[0], 0x840) << "the managed side runs before the renderer is synced";
    EXPECT_EQ(Listener::Calls()[1], 0);
    EXPECT_EQ(renderer.GetDirtyFlags(), 0);
}
