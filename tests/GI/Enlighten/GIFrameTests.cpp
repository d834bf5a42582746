// Realtime GI end to end on the real GLES driver: the data builder writes
// the sample's GI files, the runtime loads them, renders the floor's and the
// wall's albedo, feeds a light to the solver's worker threads and hands the
// atlas to the renderers, whose realtime lightmap then shows the red wall's
// bounce on the white floor, turning green a few frames after the light does.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/core/base/Service.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/ImageOperations.h"
#include "tests/GI/Enlighten/GITestShaders.h"
#include "tests/GI/LightTestSupport.h"
#include "tests/camera/CameraGLESSupport.h"
#include "tools/databuild/GIContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using camera_test::GLESTarget;
using camera_test::SceneObjects;

namespace
{
constexpr int kWidth = 192, kHeight = 144;

EnlightenSceneMapping gFrameMapping;
const EnlightenSceneMapping* FrameMapping()
{
    return &gFrameMapping;
}
const GISceneMappingSource kFrameMappingSource{&FrameMapping};

class GIFrame : public gi_test::LightFixture
{
protected:
    void SetUp() override
    {
        std::string why;
        target = GLESTarget::Create(kWidth, kHeight, &why);
        if (target == nullptr)
            GTEST_SKIP() << why;
        GetCameraManager().Clear();
        GetRendererScene().Clear();
        if (GetTemporaryRenderTexturePool() == nullptr)
            InitTemporaryRenderTexturePool();
        folder = std::filesystem::temp_directory_path() / ("velto-gi-frame-" + std::to_string(getpid()));
        databuild::DataBuildReport report;
        std::string error;
        ASSERT_TRUE(databuild::WriteGIContent(folder, report, &error)) << error;
        render = NewObject<RenderSettings>();
        render->Reset();
        render->SetAmbientIntensity(0.0f); // the bounce alone lights the scene
        SetManagerSlot(kRenderSettingsSlot, render);
        lighting = NewObject<LightmapSettings>();
        lighting->Reset();
        SetManagerSlot(kLightmapSettingsSlot, lighting);
        moduleManager = GetEnlightenRuntimeManager();
        manager = std::make_unique<EnlightenRuntimeManager>();
        SetEnlightenRuntimeManager(manager.get());
        HLRTManager::SetSystemFactory(&CreateAtlasedSystem);
        Service<const GISceneMappingSource>::Set(&kFrameMappingSource);
    }
    void TearDown() override
    {
        if (target == nullptr)
            return;
        manager.reset();
        SetEnlightenRuntimeManager(moduleManager);
        Service<const GISceneMappingSource>::Set(nullptr);
        gFrameMapping = EnlightenSceneMapping();
        scene.reset();
        LightFixture::TearDown();
        GetCameraManager().Clear();
        GetRendererScene().Clear();
        SetManagerSlot(kLightmapSettingsSlot, nullptr);
        DestroySingleObject(lighting);
        SetManagerSlot(kRenderSettingsSlot, nullptr);
        DestroySingleObject(render);
        ReleaseAllTemporaryRenderTextures();
        target.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // A quad with the sample's corners and lightmap UVs (in the second set).
    Mesh* MakeQuad(const float corners[4][3], const float uvs[4][2])
    {
        Mesh* mesh = NewObject<Mesh>();
        mesh->Reset();
        scene->assets.push_back(mesh);
        Vector3f positions[4];
        for (int i = 0; i < 4; ++i)
            positions[i] = Vector3f(corners[i][0], corners[i][1], corners[i][2]);
        float uv[8];
        for (int i = 0; i < 4; ++i)
        {
            uv[i * 2] = uvs[i][0];
            uv[i * 2 + 1] = uvs[i][1];
        }
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetVertices(positions, 4);
        mesh->SetUv(1, uv, 4, 2);
        mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, 0);
        return mesh;
    }

    // The floor and the wall as the sample lays them out, lit by the atlas.
    void BuildScene()
    {
        using Layout = databuild::GISampleLayout;
        const float h = Layout::kHalfSize, top = Layout::kWallHeight;
        const float floorCorners[4][3] = {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}};
        const float floorUVs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        const float wallCorners[4][3] = {{-h, 0, h}, {-h, top, h}, {h, top, h}, {h, 0, h}};
        const float wallUVs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        shader->SetScript(EngineString(gi_test::SurfaceShader("Test/RealtimeGISurface", true)));
        scene->assets.push_back(shader);
        const float* w = Layout::kWallAlbedo;
        const float* f = Layout::kFloorAlbedo;
        MeshRenderer& floor = scene->MakeMeshObject(MakeQuad(floorCorners, floorUVs),
                                                    scene->MakeMaterial(shader, ColorRGBA(f[0], f[1], f[2], 1)),
                                                    Vector3f(0, 0, 0), 1.0f);
        MeshRenderer& wall = scene->MakeMeshObject(MakeQuad(wallCorners, wallUVs),
                                                   scene->MakeMaterial(shader, ColorRGBA(w[0], w[1], w[2], 1)),
                                                   Vector3f(0, 0, 0), 1.0f);
        // Each system fills half of the atlas's width and height.
        const float half = float(Layout::kOutputSize) / float(Layout::kAtlasSize);
        floor.m_LightmapIndexDynamic = 0;
        floor.m_LightmapSTDynamic = Vector4f(half, half, 0, 0);
        wall.m_LightmapIndexDynamic = 0;
        wall.m_LightmapSTDynamic = Vector4f(half, half, half, 0);

        std::vector<EnlightenRendererInformation> renderers(2);
        renderers[0].renderer = floor.GetInstanceID();
        renderers[0].systemId = 0;
        renderers[1].renderer = wall.GetInstanceID();
        renderers[1].systemId = 1;
        std::vector<EnlightenSystemInformation> systems(2);
        systems[0].rendererSize = systems[1].rendererSize = 1;
        systems[1].rendererIndex = 1;
        systems[0].atlasIndex = systems[1].atlasIndex = 0;
        systems[1].atlasOffsetX = Layout::kOutputSize;
        systems[0].inputSystemHash = databuild::GISampleFloorSystemHash();
        systems[0].radiositySystemHash = databuild::GISampleFloorDataHash();
        systems[1].inputSystemHash = databuild::GISampleWallSystemHash();
        systems[1].radiositySystemHash = databuild::GISampleWallDataHash();
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = Layout::kAtlasSize;
        atlas.atlasHash = Hash128(0xA7, 0x1A5);
        gFrameMapping.Assign(renderers, systems, {atlas}, {});

        // Above and in front of the floor, looking down at the wall's foot.
        Camera& camera = scene->MakeCamera(Vector3f(0, 2.6f, -4.5f), kClearSolidColor, ColorRGBA(0, 0, 0, 1));
        const float k = 3.14159265f / 180.0f;
        camera.GetGameObject().GetTransform().SetPositionAndRotation(Vector3f(0, 2.6f, -4.5f),
                                                                     QuaternionFromEuler(Vector3f(18 * k, 0, 0)));
        // A sun from behind the camera, down onto the floor and the wall.
        sun = &MakeLight(kLightDirectional, Vector3f(0, 5, -5), Vector3f(45, 0, 0));
        sun->SetLightmapping(kLightmappingRealtimeOnly);
    }

    // One player-loop frame of the runtime, its solver step finished.
    void Step(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            manager->Update();
            ASSERT_NE(manager->GetUpdateManager(), nullptr);
            manager->GetUpdateManager()->FlushCommands();
        }
    }
    std::vector<uint8_t> Render(const char* pngName)
    {
        Renderer::ProcessPendingSceneRegistrations(true);
        GetGfxDevice().BeginFrame();
        GetCameraManager().RenderCameras();
        std::vector<uint8_t> pixels = target->Present();
        if (const char* out = std::getenv("VELTO_GI_FRAME_OUT"))
        {
            // Read back bottom row first; the file is the right way up.
            std::vector<uint8_t> rows(pixels.size());
            for (int y = 0; y < kHeight; ++y)
                std::copy_n(pixels.data() + size_t(kHeight - 1 - y) * kWidth * 4, kWidth * 4,
                            rows.data() + size_t(y) * kWidth * 4);
            ImageReference image(kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, rows.data());
            WriteImageToPNGFile(image, std::string(out) + "/" + pngName);
        }
        return pixels;
    }
    // The mean colour of a block of the frame (bottom-left origin).
    ColorRGBA Mean(const std::vector<uint8_t>& pixels, int x0, int y0, int w, int h) const
    {
        float sum[3] = {0, 0, 0};
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
            {
                const Color32 c = target->At(pixels, x, y);
                sum[0] += c.r;
                sum[1] += c.g;
                sum[2] += c.b;
            }
        const float n = float(w * h) * 255.0f;
        return ColorRGBA(sum[0] / n, sum[1] / n, sum[2] / n, 1);
    }

    std::unique_ptr<GLESTarget> target;
    std::unique_ptr<SceneObjects> scene = std::make_unique<SceneObjects>();
    std::filesystem::path folder;
    RenderSettings* render = nullptr;
    LightmapSettings* lighting = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> manager;
    EnlightenRuntimeManager* moduleManager = nullptr;
    Light* sun = nullptr;
};
} // namespace

TEST_F(GIFrame, TheRedWallsBounceOnTheWhiteFloorTurnsGreenAfterTheLight)
{
    BuildScene();
    manager->SyncGIData(EngineString((folder / databuild::GISampleLayout::kFolder).string()));
    ASSERT_EQ(manager->GetLoadedSystems().Size(), 2u);
    Step(6);
    const std::vector<uint8_t> white = Render("gi-white-light.png");
    // The floor just in front of the wall's foot, in the frame's middle.
    const ColorRGBA nearWall = Mean(white, kWidth / 2 - 12, kHeight / 2 - 16, 24, 8);
    EXPECT_GT(nearWall.r, 0.1f) << "the wall's bounce reaches the floor";
    EXPECT_GT(nearWall.r, 3.0f * nearWall.g) << "and it is red";
    // The direct light is the forward pass's; far from the wall the realtime
    // lightmap holds little.
    const ColorRGBA farFromWall = Mean(white, kWidth / 2 - 12, 4, 24, 8);
    EXPECT_LT(farFromWall.r, 0.5f * nearWall.r);

    sun->SetColor(ColorRGBA(0, 1, 0, 1));
    Step(4);
    const std::vector<uint8_t> green = Render("gi-green-light.png");
    const ColorRGBA greenNear = Mean(green, kWidth / 2 - 12, kHeight / 2 - 16, 24, 8);
    // The red wall sends back little of a green light, but what it sends is
    // green.
    EXPECT_GT(greenNear.g, 0.02f);
    EXPECT_GT(greenNear.g, 3.0f * greenNear.r) << "a few frames later the bounce is green";
    EXPECT_LT(greenNear.r, 0.1f * nearWall.r);
}
