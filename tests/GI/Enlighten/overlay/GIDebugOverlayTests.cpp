// The GI debug overlay drawn on a recording device with stand-in debug
// shaders: the selected renderer's bounds as a wire box and its UV layout
// with its own scale and offset. A program of its own: the overlay keeps the
// materials it made first for the whole program.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDebugVisualization.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/textures/Texture2D.h"
#include "core/base/Service.h"
#include "tests/GI/Enlighten/MemoryDataStore.h"
#include "tests/GI/Enlighten/RuntimeManagerWorld.h"
#include "tests/GI/LightTestSupport.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using gi_test::MemoryDataStore;

namespace
{
using gi_test::gMapping;

// Keeps the immediate-mode lines it is given, with the world matrix each
// was drawn under, and each quad's vertices with the texture coordinate each
// took.
class LineRecordingDevice : public velto::test::RecordingGfxDevice
{
public:
    std::vector<Vector3f> lineVertices;
    std::vector<Matrix4x4f> lineWorlds;
    struct Quad
    {
        std::vector<Vector3f> vertices, texCoords;
    };
    std::vector<Quad> quads;
    void ImmediateBegin(GfxPrimitiveType type, const VertexChannelBindings*) override
    {
        m_Type = type;
        if (type == kPrimitiveQuads)
            quads.emplace_back();
    }
    void ImmediateTexCoordAll(float x, float y, float z) override { m_TexCoord = Vector3f(x, y, z); }
    void ImmediateVertex(float x, float y, float z) override
    {
        if (m_Type == kPrimitiveLines)
        {
            lineVertices.push_back(Vector3f(x, y, z));
            lineWorlds.push_back(GetWorldMatrix());
        }
        else if (m_Type == kPrimitiveQuads)
        {
            quads.back().vertices.push_back(Vector3f(x, y, z));
            quads.back().texCoords.push_back(m_TexCoord);
        }
    }
    void ImmediateEnd() override { m_Type = -1; }

private:
    int m_Type = -1;
    Vector3f m_TexCoord = Vector3f(0, 0, 0);
};

// The overlay's world: stand-in debug shaders on a device that stays for the
// program (the overlay's materials keep what it made), and one mesh
// renderer at (10, 20, 30) with bounds extents (1, 2, 3) and one material,
// mapped alone into a system that has an albedo to show, selected.
struct OverlayScene
{
    static constexpr float kST[4] = {0.5f, 0.25f, 0.125f, 0.625f};
    LineRecordingDevice* lines = nullptr;
    GfxCaps savedCaps;
    MemoryDataStore store;
    Mesh* mesh = nullptr;
    Material* material = nullptr;
    MeshRenderer* renderer = nullptr;
    GIDebugVisualization overlay;

    OverlayScene(EnlightenRuntimeManager& manager, std::vector<Velto::GameObject*>& objects,
                 std::initializer_list<const char*> shaders = {"Unlit/Color", "Hidden/GIDebug/TextureUV",
                                                               "Hidden/GIDebug/UV1sAsPositions"})
    {
        static LineRecordingDevice* shared = new LineRecordingDevice();
        lines = shared;
        lines->ClearCalls();
        lines->lineVertices.clear();
        lines->lineWorlds.clear();
        lines->quads.clear();
        savedCaps = GetGfxCaps();
        GetGfxCaps().shaderRendererNames[0] = "gles3 ";
        GetGfxCaps().shaderRendererNameCount = 1;
        SetGfxDevice(lines);
        for (const char* name : shaders)
            if (GetScriptMapper()->FindShader(name) == nullptr)
                GetScriptMapper()->AddShader(shaders_test::MakeShader(shaders_test::PassShader(name, "")), name);

        mesh = NewObject<Mesh>();
        mesh->Reset();
        const Vector3f positions[3] = {{-1, -2, -3}, {1, 2, 3}, {1, -2, 3}};
        const uint32_t indices[3] = {0, 1, 2};
        mesh->SetVertices(positions, 3);
        mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles, 0);
        mesh->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3)));
        Velto::GameObject& go = CreateGameObject("Boxed", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        objects.push_back(&go);
        go.GetTransform().SetPosition(Vector3f(10, 20, 30));
        static_cast<MeshFilter*>(go.FindComponentExact(kClassMeshFilter))->SetSharedMesh(mesh->GetInstanceID());
        renderer = static_cast<MeshRenderer*>(go.FindComponentExact(kClassMeshRenderer));
        material = Material::CreateMaterial(GetScriptMapper()->FindShader("Unlit/Color"), 0);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);

        store.Add(Hash128(40, 0), 9);
        manager.MapGuidToDataHash(Hash128(41, 0), Hash128(40, 0));
        manager.SetDataStore(&store);
        EnlightenRendererInformation info;
        info.renderer = renderer->GetInstanceID();
        info.systemId = 0;
        info.dynamicLightmapSTInSystem = Vector4f(kST[0], kST[1], kST[2], kST[3]);
        EnlightenSystemInformation system;
        system.inputSystemHash = Hash128(41, 0);
        gMapping.Assign({info}, {system}, {}, {});
        overlay.m_TextureType = kGIDebugAlbedo;
        overlay.SelectNext(1);
    }
    ~OverlayScene()
    {
        if (overlay.m_Texture != nullptr)
            DestroySingleObject(overlay.m_Texture);
        GetEnlightenRuntimeManager()->SetDataStore(nullptr);
        SetGfxDevice(nullptr);
        GetGfxCaps() = savedCaps;
        DestroySingleObject(material);
        DestroySingleObject(mesh);
    }
};

// A runtime manager with nothing installed, the scene mapping above and the
// render settings it reads.
class GIDebugOverlayTest : public gi_test::RuntimeManagerWorld
{
protected:
    void SetUp() override
    {
        shaders_test::EnsureShaderWorld();
        RuntimeManagerWorld::SetUp();
    }
};
} // namespace

// The selected mesh renderer's world bounds, one hundredth wider on every
// axis, drawn in world space as twelve lines: the rectangle at the lower y,
// the one at the upper y, then the four upright edges.
TEST_F(GIDebugOverlayTest, TheOverlayDrawsTheSelectedRenderersBoundsAsAWireBoxSlightlyLarger)
{
    OverlayScene scene(*manager, objects);
    ASSERT_EQ(scene.overlay.m_SelectedObject, scene.renderer->GetInstanceID());
    Matrix4x4f world;
    world.MakeTranslation(Vector3f(5, 6, 7));
    scene.lines->SetWorldMatrix(world);
    scene.overlay.DrawForCamera(1024, 768);
    ASSERT_NE(scene.overlay.m_Texture, nullptr);
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(scene.lines->GetWorldMatrix(), world)) << "the caller's world again";

    const Vector3f lo(10 - 1.01f, 20 - 2.02f, 30 - 3.03f), hi(10 + 1.01f, 20 + 2.02f, 30 + 3.03f);
    const Vector3f corner[2] = {lo, hi};
    auto at = [&](int x, int y, int z) { return Vector3f(corner[x].x, corner[y].y, corner[z].z); };
    // (x, z) round the rectangle at each height, then the upright edges.
    const int round[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    std::vector<Vector3f> expected;
    for (int y : {0, 1})
        for (int k = 0; k < 4; ++k)
        {
            expected.push_back(at(round[k][0], y, round[k][1]));
            expected.push_back(at(round[k + 1][0], y, round[k + 1][1]));
        }
    for (int k = 0; k < 4; ++k)
    {
        expected.push_back(at(round[k][0], 0, round[k][1]));
        expected.push_back(at(round[k][0], 1, round[k][1]));
    }
    const std::vector<Vector3f>& got = scene.lines->lineVertices;
    ASSERT_EQ(got.size(), expected.size()) << "twelve edges, two ends each";
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_LT(Magnitude(got[i] - expected[i]), 1e-4f) << "vertex " << i;
        EXPECT_TRUE(scene.lines->lineWorlds[i].IsIdentity()) << "in world space, vertex " << i;
    }
}

// The border and the texture are unit quads; the UV layout over the texture
// is the renderer's mesh drawn in wireframe with the renderer's own realtime
// scale and offset in its system, after the texture quad drew with the whole
// texture's (1, 1, 0, 0).
TEST_F(GIDebugOverlayTest, TheOverlaysUVWireframeTakesTheRenderersScaleAndOffsetInItsSystem)
{
    OverlayScene scene(*manager, objects);
    scene.overlay.DrawForCamera(1024, 768);
    ASSERT_NE(scene.overlay.m_Texture, nullptr);
    // The border, then the texture: each the unit square from the top left,
    // its texture coordinates its positions.
    const std::vector<Vector3f> square = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    ASSERT_EQ(scene.lines->quads.size(), 2u);
    for (const LineRecordingDevice::Quad& quad : scene.lines->quads)
    {
        EXPECT_EQ(quad.vertices, square);
        EXPECT_EQ(quad.texCoords, square);
    }
    std::vector<std::string> wireframe;
    for (const velto::test::GfxCall& call : scene.lines->calls)
        if (call.name == "SetWireframe")
            wireframe.push_back("wireframe " + call.args);
        else if (call.name == "DrawBuffers" && !wireframe.empty())
            wireframe.push_back("draw");
    EXPECT_EQ(wireframe, (std::vector<std::string>{"wireframe 1", "draw", "wireframe 0"})) << "the mesh's one subset";
    for (const char* name : {"velto_LightmapST", "velto_DynamicLightmapST"})
    {
        int index = -1;
        ASSERT_TRUE(FindBuiltinVector(name, &index));
        const BuiltinVector st = scene.lines->GetBuiltinParamValues().vectors[index];
        const float* want = OverlayScene::kST;
        EXPECT_EQ(std::vector<float>({st.x, st.y, st.z, st.w}), std::vector<float>(want, want + 4)) << name;
    }
}

// Without its texture shader the overlay draws the border and the bounds and
// neither the texture nor the UV layout over it (in a process of its own:
// the overlay keeps the materials it made first).
TEST_F(GIDebugOverlayTest, WithoutItsTextureShaderOnlyTheBorderAndTheBoundsAreDrawn)
{
    if (GetScriptMapper() != nullptr && GetScriptMapper()->FindShader("Hidden/GIDebug/TextureUV") != nullptr)
        GTEST_SKIP() << "the overlay made its texture material earlier in this program";
    OverlayScene scene(*manager, objects, {"Unlit/Color", "Hidden/GIDebug/UV1sAsPositions"});
    scene.overlay.DrawForCamera(1024, 768);
    ASSERT_NE(scene.overlay.m_Texture, nullptr);
    EXPECT_EQ(scene.lines->lineVertices.size(), 24u) << "the wire box";
    EXPECT_EQ(scene.lines->quads.size(), 1u) << "the border alone";
    EXPECT_EQ(scene.lines->Count("SetWireframe"), 0u) << "no UV layout";
}

// Moving the selection through a scene without GI renderers changes nothing.
TEST_F(GIDebugOverlayTest, SelectingWithoutRenderersKeepsTheSelection)
{
    GIDebugVisualization overlay;
    overlay.m_CurrentIndex = 3;
    overlay.m_SelectedObject = 77;
    for (int step : {1, -1, 0})
    {
        overlay.SelectNext(step);
        EXPECT_EQ(overlay.m_CurrentIndex, 3) << step;
        EXPECT_EQ(overlay.m_SelectedObject, 77) << step;
    }
}
