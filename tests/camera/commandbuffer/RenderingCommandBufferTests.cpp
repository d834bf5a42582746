// Executing command buffers: globals and temporaries, target resolution
// and its messages, pass selection, plug-in events through the callback
// table, restoring device state, the event lists and reference counts.
#include "Runtime/camera/commandbuffer/RenderingCommandBuffer.h"
#include "core/log/LogAssert.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ShaderRuntime.h"
#include "Runtime/textures/RenderTexture.h"
#include "tests/camera/commandbuffer/CommandStreamWriter.h"
#include "tests/camera/effects/EffectsTestSupport.h"

#include <atomic>
#include <string>
#include <thread>

using namespace commandbuffer_test;
using namespace effects_test;
using velto::test::ScopedLogCapture;

namespace
{
// Commands and property sheets both refer to a name by this index, so a test can look up a global
// under the number it wrote into the stream.
int N(const char* name)
{
    return FastPropertyName::IndexForName(name);
}

// Gives each test a fresh buffer, to which the fixture holds the first reference, and a pass
// context that collects the globals its commands set. The context is not reset between Execute
// calls, so values from an earlier run in the same test remain.
class CommandBufferTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        // Some messages are logged once only. Without this, a message already given in an earlier
        // test would be missing from the log of a later one.
        ClearLogMessageOnceSet();
        buffer = new RenderingCommandBuffer("Test Buffer");
    }
    void TearDown() override
    {
        RenderingCommandBuffer::Release(buffer);
        EffectsTest::TearDown();
    }
    // Each call continues the existing stream. A test that wants a new program clears the stream
    // first.
    StreamWriter Writer() { return StreamWriter(buffer->GetStream()); }
    // A running total, so tests take it before and after and compare the difference.
    uint32_t DrawCalls() const { return device->GetFrameStats().counters.drawCalls; }

    RenderingCommandBuffer* buffer = nullptr;
    ShaderPassContext context;
};

// The callback is a plain function without a user pointer, so it reports through these globals.
// The test that uses them resets the count first.
int gPluginEvents = 0;
int gLastPluginEvent = 0;
void CountingCallback(int eventID)
{
    ++gPluginEvents;
    gLastPluginEvent = eventID;
}
} // namespace

TEST_F(CommandBufferTest, GlobalsAndTemporariesLandInThePassContext)
{
    const float vector[4] = {1, 2, 3, 4};
    float matrix[16] = {};
    // A single non-zero element away from the start: finding 7 at index 5 shows that the matrix
    // arrived whole and in place.
    matrix[5] = 7.0f;
    CmdSetGlobalVector v{kCmdSetGlobalVector, N("_CbVector"), {}};
    std::copy(vector, vector + 4, v.value);
    CmdSetGlobalMatrix m{kCmdSetGlobalMatrix, N("_CbMatrix"), {}};
    std::copy(matrix, matrix + 16, m.value);
    Writer().Put(SetFloat(N("_CbFloat"), 0.25f)).Put(v).Put(m).Put(GetTemporary(N("_CbTemp"), 16, 8));
    buffer->Execute(context);

    ASSERT_NE(context.properties.FindFloat(N("_CbFloat")), nullptr);
    EXPECT_FLOAT_EQ(*context.properties.FindFloat(N("_CbFloat")), 0.25f);
    EXPECT_FLOAT_EQ(context.properties.FindVector(N("_CbVector"))[3], 4.0f);
    EXPECT_FLOAT_EQ(context.properties.FindMatrix(N("_CbMatrix"))[5], 7.0f);
    RenderTexture* temp = buffer->FindTemporary(N("_CbTemp"));
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->GetWidth(), 16);
    EXPECT_EQ(temp->GetHeight(), 8);
    EXPECT_NE(context.properties.FindTexture(N("_CbTemp")), nullptr);
    // Execution alone does not hand the temporary back to the pool; the explicit release further
    // down does.
    EXPECT_EQ(HandedOutTemporaries(), 1u);

    // Held until released by the owner at the end of the camera's render.
    buffer->ReleaseTemporaries();
    EXPECT_EQ(buffer->GetTemporaryCount(), 0u);
    EXPECT_EQ(HandedOutTemporaries(), 0u);
}

TEST_F(CommandBufferTest, ReleasingATemporaryTwiceChangesNothingTheSecondTime)
{
    // _B is never released by the stream, so it shows that the second release of _A neither fails
    // nor takes another temporary with it.
    Writer()
        .Put(GetTemporary(N("_A")))
        .Put(GetTemporary(N("_B")))
        .Put(ReleaseTemporary(N("_A")))
        .Put(ReleaseTemporary(N("_A")));
    ScopedLogCapture log;
    buffer->Execute(context);
    EXPECT_TRUE(log.Messages().empty()) << "no double release reaches the pool";
    EXPECT_EQ(buffer->GetTemporaryCount(), 1u);
    EXPECT_NE(buffer->FindTemporary(N("_B")), nullptr);
    EXPECT_EQ(HandedOutTemporaries(), 1u);
}

TEST_F(CommandBufferTest, UnresolvedTargetsSkipOnlyTheirCommand)
{
    Writer()
        .Put(BlitCommand(Temporary(N("_NeverAsked")), TextureRef(0)))
        .Put(SetFloat(N("_After"), 1.0f));
    ScopedLogCapture log;
    // Empties the device's recording so that the check for no drawing sees this execution only.
    device->ClearAll();
    buffer->Execute(context);
    EXPECT_TRUE(log.Contains("CommandBuffer: temporary render texture _NeverAsked not found while executing Test "
                             "Buffer (Blit source)"));
    EXPECT_TRUE(device->immediate.empty()) << "nothing drawn";
    EXPECT_NE(context.properties.FindFloat(N("_After")), nullptr) << "the next command still runs";

    // Built-in types 3-14 come from the camera's render loop; none here.
    CmdSetRenderTarget target{kCmdSetRenderTarget, Builtin(3), 0, -1};
    // Execute leaves the stream as it is, so the blit would run again, and log again, if it were
    // not cleared.
    buffer->GetStream().clear();
    Writer().Put(target);
    buffer->Execute(context);
    EXPECT_TRUE(log.Contains("CommandBuffer: built-in render texture type 3 not found while executing Test Buffer "
                             "(SetRenderTarget)"));
}

TEST_F(CommandBufferTest, SetRenderTargetsWithOneUnresolvedColourSetsNoTarget)
{
    // The zeroed names are not neutral: zero would be read as the name of a temporary. The slots
    // past colorCount are therefore set to kCmdNoTemporary below. Of the two colours in use,
    // _Colour0 resolves and _Missing does not, and one failure has to drop the whole command
    // rather than bind the remaining target.
    CmdSetRenderTargets c{};
    c.code = kCmdSetRenderTargets;
    c.colorCount = 2;
    c.colorTemporaryNames[0] = N("_Colour0");
    c.colorTemporaryNames[1] = N("_Missing");
    c.depth = TextureRef(0);
    for (int i = 2; i < kCmdMaxColorTargets; ++i)
        c.colorTemporaryNames[i] = kCmdNoTemporary;
    Writer().Put(GetTemporary(N("_Colour0"))).Put(c);
    device->ClearAll();
    ScopedLogCapture log;
    buffer->Execute(context);
    EXPECT_TRUE(log.Contains("(SetRenderTarget color buffer)"));
    EXPECT_EQ(device->Count("SetRenderTargets"), 0u);
}

TEST_F(CommandBufferTest, TargetsAndMatricesAreRestoredAfterExecution)
{
    // The outer state is deliberately distinctive, a 32 x 32 target and a translated view. Had the
    // buffer restored defaults instead of the saved state, the checks would notice.
    RenderTexture* outer = GetTemporaryRenderTexturePool()->GetTemporary(32, 32, 2, 0, 0, 1, 1);
    ASSERT_NE(outer, nullptr);
    RenderTexture::SetActive(outer);
    Matrix4x4f view;
    view.MakeTranslation(Vector3f(1, 2, 3));
    device->SetViewMatrix(view);
    Writer()
        .Put(GetTemporary(N("_Inner")))
        .Put(CmdSetRenderTarget{kCmdSetRenderTarget, Temporary(N("_Inner")), 0, -1})
        .Put(CmdClear{kCmdClearRenderTarget, {0, 0, 0, 1}, kGfxClearColor, 1.0f, 0});
    // A reference to the shared flag itself, so the check after execution reads its current value
    // and not a copy.
    bool& stencil = Prismel::PassesMaySetStencil();
    stencil = false;
    buffer->Execute(context);
    EXPECT_EQ(GetActiveRenderTexture(), outer);
    // The active render texture and the surface bound on the device are separate state; restoring
    // just the first would leave later drawing in the inner target.
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), outer->GetColorSurface());
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(device->GetViewMatrix(), view));
    EXPECT_FALSE(stencil);
    buffer->ReleaseTemporaries();
}

TEST_F(CommandBufferTest, PassMinusOneDrawsEveryPassAndABadPassIsReportedOnce)
{
    Material* material = MakeMaterial(3);
    Writer().Put(DrawProcedural(material->GetInstanceID(), -1));
    // Taken once for the whole test: pass -1 on three passes adds 3, and the two later runs add
    // one draw each, which makes the 5 at the end.
    const uint32_t before = DrawCalls();
    buffer->Execute(context);
    EXPECT_EQ(DrawCalls() - before, 3u);

    buffer->GetStream().clear();
    Writer().Put(DrawProcedural(material->GetInstanceID(), 5)).Put(DrawProcedural(material->GetInstanceID(), 1));
    ScopedLogCapture log;
    // Run twice to show that the error for pass 5 is logged once while pass 1 is drawn each time.
    buffer->Execute(context);
    buffer->Execute(context);
    EXPECT_EQ(log.Count("RenderingCommandBuffer: invalid pass index 5 in DrawProcedural"), 1u);
    EXPECT_EQ(DrawCalls() - before, 5u) << "pass 1 drawn on both runs";
}

TEST_F(CommandBufferTest, DrawRendererRefusesASubmeshTheRendererDoesNotHave)
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->Reset();
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(positions, 3);
    // Two submeshes make 0 and 1 the valid indices, so 2 is the first one out of range.
    mesh->SetSubMeshCount(2, false);
    const uint32_t triangle[3] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0);
    mesh->SetIndices(triangle, 3, 1, kPrimitiveTriangles, 0);
    Velto::GameObject& go = CreateGameObject("Drawn", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    static_cast<MeshFilter*>(go.FindComponentExact(kClassMeshFilter))->SetSharedMesh(mesh->GetInstanceID());
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(go.FindComponentExact(kClassMeshRenderer));
    // Two materials over a remap list: material 0 draws submesh 1.
    renderer.SetMaterialCount(2);
    renderer.SetSubsetIndex(0, 1);
    Material* material = MakeMaterial(1);
    const int32_t r = renderer.GetInstanceID(), m = material->GetInstanceID();
    // The fourth field is the submesh. The valid indices stand first and last, so the final draw
    // also shows that the three refused commands do not stop the buffer. The values 2, -1 and
    // 30000 cover one past the end, negative and far outside.
    Writer()
        .Put(CmdDrawRenderer{kCmdDrawRenderer, r, m, 0, 0})
        .Put(CmdDrawRenderer{kCmdDrawRenderer, r, m, 2, 0})
        .Put(CmdDrawRenderer{kCmdDrawRenderer, r, m, -1, 0})
        .Put(CmdDrawRenderer{kCmdDrawRenderer, r, m, 30000, 0})
        .Put(CmdDrawRenderer{kCmdDrawRenderer, r, m, 1, 0});
    ScopedLogCapture log;
    const uint32_t before = DrawCalls();
    buffer->Execute(context);
    EXPECT_EQ(DrawCalls() - before, 2u) << "submeshes 0 and 1 are drawn, the others skipped";
    for (int submesh : {2, -1, 30000})
        EXPECT_EQ(
            log.Count("RenderingCommandBuffer: invalid submesh index " + std::to_string(submesh) + " in DrawRenderer"),
            1u)
            << submesh;
    // The object goes before the mesh, so its filter never refers to a mesh that has been
    // destroyed.
    DestroyGameObjectHierarchy(go);
    DestroySingleObject(mesh);
}

TEST_F(CommandBufferTest, PluginEventsCallOnlyRegisteredCallbacks)
{
    // The stream stores this index, and registering the same function again returns the same one,
    // so repeated registration does not grow the table.
    const uint32_t index = RegisterCommandBufferCallback(&CountingCallback);
    EXPECT_EQ(RegisterCommandBufferCallback(&CountingCallback), index) << "one entry per callback";
    // A stream that carries a function's address instead of an index must
    // not reach that address.
    const uint64_t address = reinterpret_cast<uint64_t>(&CountingCallback);
    // Three outcomes in one stream: event 17 arrives through the index, event 18 is refused
    // because the address is no valid index, and the float shows that execution goes on
    // afterwards.
    Writer().PluginEvent(index, 17).PluginEvent(address, 18).Put(SetFloat(N("_AfterPlugin"), 1.0f));
    gPluginEvents = 0;
    ScopedLogCapture log;
    buffer->Execute(context);
    EXPECT_EQ(gPluginEvents, 1);
    EXPECT_EQ(gLastPluginEvent, 17);
    EXPECT_TRUE(log.Contains("RenderingCommandBuffer: unknown plug-in callback"));
    EXPECT_NE(context.properties.FindFloat(N("_AfterPlugin")), nullptr);
    EXPECT_EQ(GetCommandBufferCallback(0xffffffffu), nullptr);
}

TEST_F(CommandBufferTest, AnUnknownCodeStopsTheBufferAndNamesThePreviousCommand)
{
    // Unlike a refused index or target, an unknown code ends the run: its length is unknown, so
    // the start of the next command cannot be found. The message gives 10, the code of the float
    // command, as the previous one.
    Writer().Put(SetFloat(N("_Before"), 1.0f)).Code(77).Put(SetFloat(N("_NotReached"), 1.0f));
    ScopedLogCapture log;
    buffer->Execute(context);
    EXPECT_TRUE(log.Contains("Unknown RenderingCommandBuffer command: 77 (previous command: 10) in Test Buffer"));
    EXPECT_EQ(context.properties.FindFloat(N("_NotReached")), nullptr);

    // The unknown code comes first here, so the message reports 15, the value that stands for no
    // previous command.
    RenderingCommandBuffer* first = new RenderingCommandBuffer("First");
    StreamWriter(first->GetStream()).Code(300);
    first->Execute(context);
    EXPECT_TRUE(log.Contains("Unknown RenderingCommandBuffer command: 300 (previous command: 15) in First"));
    RenderingCommandBuffer::Release(first);
}

TEST_F(CommandBufferTest, EventListsHoldAReferenceAndRunInOrder)
{
    CommandBufferEventLists lists(kCameraEventCount);
    RenderingCommandBuffer* second = new RenderingCommandBuffer("Second");
    Writer().Put(SetFloat(N("_Order"), 1.0f));
    StreamWriter(second->GetStream()).Put(SetFloat(N("_Order"), 2.0f));
    lists.AddCommandBuffer(kCameraEventAfterEverything, buffer);
    lists.AddCommandBuffer(kCameraEventAfterEverything, second);
    lists.AddCommandBuffer(kCameraEventBeforeSkybox, buffer);
    // One reference from the fixture and one for each of the two lists that hold the buffer.
    EXPECT_EQ(buffer->GetRefCount(), 3);
    {
        ScopedLogCapture log;
        // The event count is itself the first invalid event. The refused call takes no reference,
        // or the count after the removal below would be 3 and not 2.
        lists.AddCommandBuffer(kCameraEventCount, buffer);
        EXPECT_TRUE(log.Contains("Command buffer event out of range"));
    }
    lists.ExecuteEvent(kCameraEventAfterEverything, context);
    // Both buffers write the same global, so the value left over tells which ran last.
    EXPECT_FLOAT_EQ(*context.properties.FindFloat(N("_Order")), 2.0f) << "second ran last";

    // Removal touches the named event only; the entry under the skybox event keeps its reference
    // until ClearAll.
    lists.RemoveCommandBuffer(kCameraEventAfterEverything, buffer);
    EXPECT_EQ(buffer->GetRefCount(), 2);
    lists.ClearAll();
    EXPECT_EQ(buffer->GetRefCount(), 1);
    EXPECT_TRUE(lists.GetList(kCameraEventBeforeSkybox).empty());
    // Release returns true when it gives up the last reference. This one is the creator's, so a
    // reference left behind by the lists would make it false.
    EXPECT_TRUE(RenderingCommandBuffer::Release(second)) << "the lists gave back all they took";
}

TEST_F(CommandBufferTest, ListsReleaseTheTemporariesOfEveryBuffer)
{
    CommandBufferEventLists light(kLightEventCount);
    // The stream asks for a temporary and never releases it, so it is still handed out after the
    // event and only the lists' own release can return it.
    Writer().Put(GetTemporary(N("_ShadowScratch")));
    light.AddCommandBuffer(kLightEventBeforeShadowMap, buffer);
    light.ExecuteEvent(kLightEventBeforeShadowMap, context);
    EXPECT_EQ(HandedOutTemporaries(), 1u);
    light.ReleaseTemporaries();
    EXPECT_EQ(HandedOutTemporaries(), 0u);
}

// Each round starts with one reference for the creator and four for the threads. The creator's
// release leaves four, and the four final releases in the threads bring the count to zero once,
// whichever comes last.
TEST(CommandBufferReferenceCount, ConcurrentReferencesDestroyTheBufferExactlyOnce)
{
    const int kThreads = 4;
    for (int round = 0; round < 20; ++round)
    {
        RenderingCommandBuffer* shared = new RenderingCommandBuffer("Shared");
        // The references are taken before any thread starts and before the creator lets go. A
        // thread that took its own later could find the buffer already destroyed.
        for (int i = 0; i < kThreads; ++i)
            shared->AddRef();
        // The creator lets go first: the last thread to finish destroys it.
        EXPECT_FALSE(RenderingCommandBuffer::Release(shared));
        // Counts the releases that returned true. The buffer cannot be asked afterwards, since it
        // no longer exists.
        std::atomic<int> destroyed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                // The thread still holds its own reference here, so no release inside the loop may
                // be the last. The loop only puts pressure on the counter: a lost update would
                // show up as a destruction too many or none.
                for (int i = 0; i < 2000; ++i)
                {
                    shared->AddRef();
                    if (RenderingCommandBuffer::Release(shared))
                        destroyed.fetch_add(1);
                }
                // Gives up the thread's own reference; after this line the thread must not touch
                // the buffer again.
                if (RenderingCommandBuffer::Release(shared))
                    destroyed.fetch_add(1);
            });
        // All threads are joined before the count is read, so no release is still under way when
        // the round is judged.
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(destroyed.load(), 1);
    }
}
