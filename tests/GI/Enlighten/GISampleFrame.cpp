/*
 * Builds a small lit scene on a GLES target and drives the realtime GI runtime over it. Create
 * sets up the device, writes the GI data to a temporary folder, fills the manager slots and global
 * services, then has BuildScene make the objects and the mapping that ties them to the data. A
 * caller then runs Load, Step and Render in that order, and Mean reduces the pixels to a colour it
 * can compare. The mapping, the manager slots and the runtime manager pointer are process-wide, so
 * one frame should be alive at a time; the destructor puts them back.
 */
#include "tests/GI/Enlighten/GISampleFrame.h"

#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/Light.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "core/base/Service.h"
#include "core/math/Quaternion.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/ImageOperations.h"
#include "tests/GI/Enlighten/GITestShaders.h"
#include "tests/camera/CameraGLESSupport.h"
#include "tools/databuild/GIContent.h"

#include <cstdlib>
#include <unistd.h>

namespace gi_test
{
namespace
{
// Kept at file scope because the mapping source holds a plain function pointer, which cannot carry
// a frame with it. BuildScene fills it and the destructor empties it.
EnlightenSceneMapping gMapping;
const EnlightenSceneMapping* Mapping()
{
    return &gMapping;
}
// Static, so the pointer registered with the service stays valid for as long as the service holds
// it.
const GISceneMappingSource kMappingSource{&Mapping};
} // namespace

std::unique_ptr<GISampleFrame> GISampleFrame::Create(int width, int height, std::string* why, Surface surface,
                                                     const std::function<void()>& onDevice)
{
    std::unique_ptr<GISampleFrame> frame(new GISampleFrame());
    frame->m_Width = width;
    frame->m_Height = height;
    // The target comes first because everything after it needs a device. An early return here
    // destroys a half-built frame, which is why the destructor tests its pointers.
    frame->m_Target = camera_test::GLESTarget::Create(width, height, why);
    if (frame->m_Target == nullptr)
        return nullptr;
    if (onDevice)
        onDevice();
    GetCameraManager().Clear();
    GetRendererScene().Clear();
    if (GetTemporaryRenderTexturePool() == nullptr)
        InitTemporaryRenderTexturePool();
    // The process id keeps test processes that run side by side out of each other's folder.
    frame->m_Folder = std::filesystem::temp_directory_path() / ("velto-gi-sample-" + std::to_string(getpid()));
    databuild::DataBuildReport report;
    if (!databuild::WriteGIContent(frame->m_Folder, report, why))
        return nullptr;
    frame->m_Scene = std::make_unique<camera_test::SceneObjects>();
    frame->m_Render = NewObject<RenderSettings>();
    frame->m_Render->Reset();
    frame->m_Render->SetAmbientIntensity(0.0f); // the bounce alone lights the scene
    SetManagerSlot(kRenderSettingsSlot, frame->m_Render);
    frame->m_Lighting = NewObject<LightmapSettings>();
    frame->m_Lighting->Reset();
    // The sample's probe row, one probe set over all of it.
    auto probes = std::make_unique<LightProbes>();
    const std::vector<float> positions = databuild::GISampleProbePositions();
    // The positions are a flat list of x, y, z. Nine floats give probes at i = 0, 3 and 6, and the
    // i + 2 test drops an incomplete triple at the end.
    for (size_t i = 0; i + 2 < positions.size(); i += 3)
        probes->positions.emplace_back(positions[i], positions[i + 1], positions[i + 2]);
    // Coefficients and hull rays run parallel to the positions, so both are sized to the probe
    // count, with default values.
    probes->bakedCoefficients.resize(probes->positions.size());
    probes->hullRays.resize(probes->positions.size());
    probes->probeSets.push_back({databuild::GISampleProbeSetHash(), 0, int32_t(probes->positions.size())});
    frame->m_Lighting->SetLightProbes(std::move(probes));
    SetManagerSlot(kLightmapSettingsSlot, frame->m_Lighting);
    // Remembered so that the destructor can put back the manager that was current before this
    // frame.
    frame->m_ModuleManager = GetEnlightenRuntimeManager();
    frame->m_Manager = std::make_unique<EnlightenRuntimeManager>();
    SetEnlightenRuntimeManager(frame->m_Manager.get());
    HLRTManager::SetSystemFactory(&CreateAtlasedSystem);
    // Registered before gMapping has any content. That works because the source returns the
    // address of gMapping when asked, so what BuildScene assigns later is seen.
    Service<const GISceneMappingSource>::Set(&kMappingSource);
    frame->BuildScene(surface);
    return frame;
}

GISampleFrame::~GISampleFrame()
{
    // m_Manager is null when Create gave up early. The globals were not replaced in that case, so
    // there is nothing to restore.
    if (m_Manager != nullptr)
    {
        // The manager goes first, while the mapping, the renderers and the device it worked with
        // still exist.
        m_Manager.reset();
        SetEnlightenRuntimeManager(m_ModuleManager);
        Service<const GISceneMappingSource>::Set(nullptr);
        gMapping = EnlightenSceneMapping();
    }
    // The sun is created directly and not through m_Scene, so it needs its own destruction.
    if (m_SunObject != nullptr)
        DestroyGameObjectHierarchy(*m_SunObject);
    m_Scene.reset();
    GetCameraManager().Clear();
    GetRendererScene().Clear();
    if (m_Lighting != nullptr)
    {
        // The slot is emptied before the object dies, so that no lookup can return a dangling
        // pointer.
        SetManagerSlot(kLightmapSettingsSlot, nullptr);
        DestroySingleObject(m_Lighting);
    }
    if (m_Render != nullptr)
    {
        SetManagerSlot(kRenderSettingsSlot, nullptr);
        DestroySingleObject(m_Render);
    }
    ReleaseAllTemporaryRenderTextures();
    // Released after the scene and the pooled textures, because the target was what brought the
    // device up.
    m_Target.reset();
    std::error_code ec;
    // The error_code overload reports failure without throwing, which matters in a destructor. The
    // path is empty when Create failed before choosing a folder.
    if (!m_Folder.empty())
        std::filesystem::remove_all(m_Folder, ec);
}

// Corners must run around the quad's edge, since the triangles are 0, 1, 2 and 0, 2, 3 and share
// the diagonal from 0 to 2. The mesh is added to m_Scene's assets, so m_Scene must exist by now.
Mesh* GISampleFrame::MakeQuad(const float corners[4][3], const float uvs[4][2], const Vector3f& normal)
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->Reset();
    m_Scene->assets.push_back(mesh);
    Vector3f positions[4];
    float uv[8];
    for (int i = 0; i < 4; ++i)
    {
        positions[i] = Vector3f(corners[i][0], corners[i][1], corners[i][2]);
        uv[i * 2] = uvs[i][0];
        uv[i * 2 + 1] = uvs[i][1];
    }
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    const Vector3f normals[4] = {normal, normal, normal, normal};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetUv(0, uv, 4, 2);
    // The second set is the one the test surface reads its realtime lightmap with; without it the
    // lightmap could not be placed.
    mesh->SetUv(1, uv, 4, 2);
    mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, 0);
    return mesh;
}

void GISampleFrame::BuildScene(Surface surface)
{
    using Layout = databuild::GISampleLayout;
    const float h = Layout::kHalfSize, top = Layout::kWallHeight;
    // The corner order sets the facing: the cross product of the first triangle's edges points
    // along +y here and along -z for the wall, matching the normals passed to MakeQuad.
    const float floorCorners[4][3] = {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}};
    const float wallCorners[4][3] = {{-h, 0, h}, {-h, top, h}, {h, top, h}, {h, 0, h}};
    // The sample's lightmap UVs: the floor by x and z, the wall by x and y.
    const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Shader* shader = nullptr;
    if (surface == Surface::kStandard)
        shader = m_Scene->LoadBuiltinShader("Standard.shader");
    else
    {
        shader = NewObject<Shader>();
        shader->Reset();
        shader->SetScript(EngineString(SurfaceShader("Test/RealtimeGISurface", true)));
        m_Scene->assets.push_back(shader);
    }
    const float* w = Layout::kWallAlbedo;
    const float* f = Layout::kFloorAlbedo;
    MeshRenderer& floor =
        m_Scene->MakeMeshObject(MakeQuad(floorCorners, uvs, Vector3f(0, 1, 0)),
                                m_Scene->MakeMaterial(shader, ColorRGBA(f[0], f[1], f[2], 1)), Vector3f(0, 0, 0), 1.0f);
    MeshRenderer& wall =
        m_Scene->MakeMeshObject(MakeQuad(wallCorners, uvs, Vector3f(0, 0, -1)),
                                m_Scene->MakeMaterial(shader, ColorRGBA(w[0], w[1], w[2], 1)), Vector3f(0, 0, 0), 1.0f);
    m_Wall = &wall;
    // Each system fills half of the atlas's width and height.
    const float half = float(Layout::kOutputSize) / float(Layout::kAtlasSize);
    floor.m_LightmapIndexDynamic = 0;
    // Scale in x and y, offset in z and w. With half at 0.5, the floor's UV (1, 1) lands at (0.5,
    // 0.5) and the wall's at (1.0, 0.5), so the two sit side by side.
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
    // The same shift as the wall's lightmap offset, but in texels: kOutputSize / kAtlasSize equals
    // half. Change one and the wall samples texels that belong elsewhere.
    systems[1].atlasOffsetX = Layout::kOutputSize;
    // These hashes come from the data builder that also wrote the folder, which keeps the mapping
    // and the files in agreement.
    systems[0].inputSystemHash = databuild::GISampleFloorSystemHash();
    systems[0].radiositySystemHash = databuild::GISampleFloorDataHash();
    systems[1].inputSystemHash = databuild::GISampleWallSystemHash();
    systems[1].radiositySystemHash = databuild::GISampleWallDataHash();
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = Layout::kAtlasSize;
    atlas.atlasHash = Hash128(0xA7, 0x1A5);
    gMapping.Assign(renderers, systems, {atlas}, {});

    // Above and in front of the floor, looking down at the wall's foot.
    const float k = 3.14159265f / 180.0f;
    Camera& camera = m_Scene->MakeCamera(Vector3f(0, 2.6f, -4.5f), kClearSolidColor, ColorRGBA(0, 0, 0, 1));
    camera.GetGameObject().GetTransform().SetPositionAndRotation(Vector3f(0, 2.6f, -4.5f),
                                                                 QuaternionFromEuler(Vector3f(18 * k, 0, 0)));
    m_Camera = &camera;
    // A realtime sun from behind the camera, down onto the floor and the wall.
    m_SunObject = &CreateGameObject("Sun", "Transform", "Light", nullptr);
    m_SunObject->GetTransform().SetPositionAndRotation(Vector3f(0, 5, -5), QuaternionFromEuler(Vector3f(45 * k, 0, 0)));
    m_Sun = static_cast<Light*>(m_SunObject->FindComponentExact(kClassLight));
    m_Sun->SetType(kLightDirectional);
    m_Sun->SetLightmapping(kLightmappingRealtimeOnly);
}

// Success takes both systems, floor and wall, in the loaded set as well as a live update manager;
// one system alone counts as failure.
bool GISampleFrame::Load()
{
    m_Manager->SyncGIData(EngineString((m_Folder / databuild::GISampleLayout::kFolder).string()));
    return m_Manager->GetLoadedSystems().Size() == 2 && m_Manager->GetUpdateManager() != nullptr;
}

void GISampleFrame::Step(int frames, bool wait)
{
    for (int i = 0; i < frames; ++i)
    {
        m_Manager->Update();
        if (wait && m_Manager->GetUpdateManager() != nullptr)
            m_Manager->GetUpdateManager()->FlushCommands();
    }
}

std::vector<uint8_t> GISampleFrame::Render(const char* pngName)
{
    // Newly made renderers wait in a pending list, so they are registered before the cameras draw;
    // otherwise the first frame could miss them.
    Renderer::ProcessPendingSceneRegistrations(true);
    GetGfxDevice().BeginFrame();
    GetCameraManager().RenderCameras();
    std::vector<uint8_t> pixels = m_Target->Present();
    const char* out = std::getenv("VELTO_GI_FRAME_OUT");
    if (out != nullptr && pngName != nullptr)
    {
        // Read back bottom row first, as images are kept; the encoder writes
        // the file top row first.
        ImageReference image(m_Width, m_Height, m_Width * 4, kTexFormatRGBA32, pixels.data());
        WriteImageToPNGFile(image, std::string(out) + "/" + pngName);
    }
    return pixels;
}

// Sums bytes and divides by the pixel count times 255, giving channels from 0 to 1. Two pixels
// with red 255 and 0 give 255 / 510 = 0.5. The block must lie inside the frame and hold at least
// one pixel, because an empty one divides by zero.
ColorRGBA GISampleFrame::Mean(const std::vector<uint8_t>& pixels, int x0, int y0, int w, int h) const
{
    float sum[3] = {0, 0, 0};
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
        {
            const Color32 c = m_Target->At(pixels, x, y);
            sum[0] += c.r;
            sum[1] += c.g;
            sum[2] += c.b;
        }
    const float n = float(w * h) * 255.0f;
    return ColorRGBA(sum[0] / n, sum[1] / n, sum[2] / n, 1);
}
} // namespace gi_test
