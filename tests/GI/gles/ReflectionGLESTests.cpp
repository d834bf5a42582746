// A shiny sphere on the real GLES driver shows the default reflection: the
// custom cube map of the render settings reaches its "velto_SpecCube0"
// through the reflection-probe manager. The frame is left beside the test
// program as shiny_sphere.png for a look.
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/SharedTextureData.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/effects/CubemapFilter.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "Runtime/camera/renderloops/ReflectionProbeRendering.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/textures/RenderTexture.h"
#include "tests/camera/CameraGLESSupport.h"
#include "tools/databuild/ShaderContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>

using camera_test::GLESTarget;
using camera_test::SceneObjects;

namespace
{
// The frame is square, so the view spans the same extent on both axes and a pixel distance worked
// out from the height also holds along the width.
constexpr int kWidth = 96, kHeight = 96;

// Mirror-like: the cube map along the reflected view ray, nothing else.
const char* const kShinyShader = R"(Shader "Test/Shiny" {
    SubShader {
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    SetTexture 0 [velto_SpecCube0] Cube 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 v_World;
out highp vec3 v_Normal;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_World = (_Object2World * in_POSITION0).xyz;
    v_Normal = mat3(_Object2World) * in_NORMAL0;
}
#endif
#ifdef FRAGMENT
uniform lowp samplerCube velto_SpecCube0;
uniform highp vec3 _WorldSpaceCameraPos;
in highp vec3 v_World;
in highp vec3 v_Normal;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    highp vec3 view = normalize(v_World - _WorldSpaceCameraPos);
    out_Color = vec4(texture(velto_SpecCube0, reflect(view, normalize(v_Normal))).rgb, 1.0);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
            }
        }
    }
    Fallback Off
})";

// Faces +X, -X, +Y, -Y, +Z, -Z.
const Color32 kFaces[6] = {Color32(255, 0, 0, 255),   Color32(0, 255, 0, 255),   Color32(0, 0, 255, 255),
                           Color32(255, 255, 0, 255), Color32(255, 0, 255, 255), Color32(0, 255, 255, 255)};

// Builds a cube map with one flat colour per face, so the colour read back from a reflection names
// the face that the ray hit. Texels within a face don't differ, which keeps the checks independent
// of filtering and of how a face is oriented.
Cubemap* MakeFacesCube()
{
    Cubemap* cube = CreateCubemapObject(kMemTexture);
    cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, -1, 0);
    // One pointer runs through all six faces without being reset: 16 texels of 4 bytes are 64
    // bytes a face, 384 in all. This relies on the faces lying back to back in the order of
    // kFaces, with no smaller mip levels between them.
    uint8_t* p = cube->GetPixelData()->GetData();
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 16; ++i, p += 4)
        {
            p[0] = kFaces[face].r;
            p[1] = kFaces[face].g;
            p[2] = kFaces[face].b;
            p[3] = kFaces[face].a;
        }
    // The loop above only writes through the pixel pointer, so the upload has to follow it.
    cube->Upload();
    return cube;
}

// A unit sphere of latitude rings, normals pointing out.
Mesh* MakeSphere()
{
    // Both vertex loops run to and including the count, giving 33 rings of 49 vertices, 1617 in
    // all. The last vertex of a ring repeats the position of its first, so the index step can use
    // s + 1 without wrapping round.
    const int rings = 32, segments = 48;
    std::vector<Vector3f> p, n;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
        {
            // The angle theta runs from the +y pole (0) to the -y pole (pi), and phi turns about
            // the y axis. Ring 16 with segment 0 gives theta = pi / 2 and phi = 0, which is the
            // point (1, 0, 0).
            const float theta = 3.1415927f * float(r) / float(rings);
            const float phi = 6.2831855f * float(s) / float(segments);
            const Vector3f v(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            // The direction has unit length, so it serves unchanged as the normal, while the
            // position is scaled to a radius of 0.5. The pixel arithmetic in the tests uses that
            // same 0.5.
            p.push_back(v * 0.5f);
            n.push_back(v);
        }
    std::vector<uint32_t> tri;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            // The vertex b lies straight below a on the next ring. For r = 1 and s = 2, a is 51
            // and b is 100, and the quad becomes the triangles (51, 52, 100) and (52, 101, 100),
            // wound the same way. At each pole one triangle of the pair collapses to no area,
            // which draws nothing.
            const uint32_t a = uint32_t(r * (segments + 1) + s), b = a + uint32_t(segments + 1);
            for (uint32_t i : {a, a + 1, b, a + 1, b + 1, b})
                tri.push_back(i);
        }
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetVertices(p.data(), p.size());
    mesh->SetNormals(n.data(), n.size());
    mesh->SetIndices(tri.data(), uint32_t(tri.size()), 0, kMeshTopologyTriangles, 0);
    return mesh;
}

::testing::AssertionResult Near(const Color32& got, const Color32& want, int tolerance = 8)
{
    // The channels are subtracted as int, so a difference may be negative. With the default
    // tolerance a 247 still matches 255 and a 246 does not. Alpha is not compared, which is why a
    // probe background with alpha 0 can match an opaque blue.
    const int d[3] = {got.r - want.r, got.g - want.g, got.b - want.b};
    for (int v : d)
        if (std::abs(v) > tolerance)
            return ::testing::AssertionFailure() << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                                 << ") want (" << int(want.r) << ", " << int(want.g) << ", "
                                                 << int(want.b) << ")";
    return ::testing::AssertionSuccess();
}

void AppendBytes(void* sink, const uint8_t* bytes, size_t count)
{
    // The sink must be the byte vector whose address was handed to the encoder, since the cast
    // can't check it. Bytes are added at the end, so output that arrives in several pieces stays
    // in order.
    auto* out = static_cast<std::vector<uint8_t>*>(sink);
    out->insert(out->end(), bytes, bytes + count);
}

void SavePicture(const std::vector<uint8_t>& rgba, int width, int height, const char* name)
{
    std::vector<uint8_t> png;
    // Pictures are for looking at only: a failed encode or a file that can't be opened is passed
    // over silently and doesn't fail the test. The row stride is width * 4, so the pixels must be
    // tightly packed RGBA.
    if (!EncodePNG(rgba.data(), width, height, width * 4, kTexFormatRGBA32, &png, &AppendBytes))
        return;
    if (std::FILE* f = std::fopen(name, "wb"))
    {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }
}
} // namespace

// Draws the same scene twice, first with a coloured cube as the default reflection and then with
// none. Only the render settings change in between, so a change at the sphere's centre comes from
// the reflection lookup.
TEST(ReflectionGLES, AShinySphereShowsTheDefaultReflection)
{
    std::string why;
    std::unique_ptr<GLESTarget> target = GLESTarget::Create(kWidth, kHeight, &why);
    // Without a usable GLES target the test is skipped with the reason. This comes before the
    // global managers are touched, so a skipped test leaves them as they were.
    if (target == nullptr)
        GTEST_SKIP() << why;
    // The camera manager and the renderer scene are global, so anything left in them by an earlier
    // test would be drawn into this frame too.
    GetCameraManager().Clear();
    GetRendererScene().Clear();
    ASSERT_NE(GetReflectionProbesPointer(), nullptr);
    // The black cube stands in for a missing default reflection.
    CreateBuiltinTextures();
    ASSERT_NE(GetBlackCubeTexture(), nullptr);
    auto scene = std::make_unique<SceneObjects>();

    Shader* shiny = NewObject<Shader>();
    shiny->Reset();
    shiny->SetScript(EngineString(kShinyShader));
    scene->assets.push_back(shiny);
    Cubemap* sky = MakeFacesCube();
    scene->assets.push_back(sky);
    Mesh* sphere = MakeSphere();
    scene->assets.push_back(sphere);
    RenderSettings* settings = NewObject<RenderSettings>();
    settings->Reset();
    scene->assets.push_back(settings);
    // The cube is passed by instance ID, not by pointer. The second half of the test passes 0 here
    // to take it away again.
    settings->SetDefaultReflection(1, sky->GetInstanceID(), 1.0f);

    // The camera looks along +z at a sphere filling most of the frame.
    Camera& camera = scene->MakeCamera(Vector3f(0, 0, -3), kClearSolidColor, ColorRGBA(0, 0, 0, 1));
    // Half the view angle is 15 degrees, so at the sphere's distance of 3 the frame reaches 3 *
    // tan(15) = 0.80 units from its centre. The sphere's radius of 0.5 covers about 62 percent of
    // that.
    camera.SetFieldOfView(30.0f);
    scene->MakeMeshObject(sphere, scene->MakeMaterial(shiny, ColorRGBA(1, 1, 1, 1)), Vector3f(0, 0, 0), 1.0f);

    // Pending registrations are processed after the last object is made and before the cameras
    // render, so that the sphere takes part in this frame.
    Renderer::ProcessPendingSceneRegistrations(true);
    GetGfxDevice().BeginFrame();
    GetCameraManager().RenderCameras();
    const std::vector<uint8_t> frame = target->Present();
    SavePicture(frame, kWidth, kHeight, "shiny_sphere.png");

    const int cx = kWidth / 2, cy = kHeight / 2;
    // Facing the camera the sphere mirrors what is behind it (-z); a quarter
    // of the way to its rim the ray turns through +-x and +-y.
    EXPECT_TRUE(Near(target->At(frame, cx, cy), kFaces[5])) << "the centre reflects -z";
    // The sphere's radius in pixels: 0.5 / 0.804 * 48 = 29.9, cut to 29.
    const int r = int(0.5f / (3.0f * std::tan(15.0f * 3.1415927f / 180.0f)) * (kHeight / 2));
    // 85 percent of 29 gives 24 pixels. There the view ray meets the surface at about 53 degrees
    // from the normal, and the mirrored ray ends roughly 80 degrees away from +z. The sideways
    // axis thus clearly dominates and the lookup lands well inside the side face, while the sample
    // still keeps clear of the rim.
    const int k = r * 85 / 100;
    EXPECT_TRUE(Near(target->At(frame, cx + k, cy), kFaces[0])) << "right reflects +x";
    EXPECT_TRUE(Near(target->At(frame, cx - k, cy), kFaces[1])) << "left reflects -x";
    EXPECT_TRUE(Near(target->At(frame, cx, cy + k), kFaces[2])) << "top reflects +y";
    EXPECT_TRUE(Near(target->At(frame, cx, cy - k), kFaces[3])) << "bottom reflects -y";
    // Pixel (2, 2) is some 65 pixels from the centre, far outside the sphere's 29, so it shows the
    // clear colour.
    EXPECT_TRUE(Near(target->At(frame, 2, 2), Color32(0, 0, 0, 255))) << "background";

    // Without a default reflection the sphere takes the black cube.
    settings->SetDefaultReflection(1, 0, 1.0f);
    // The scene is rendered again as it stands. The new setting has to reach the shader without
    // any renderer being registered anew.
    GetGfxDevice().BeginFrame();
    GetCameraManager().RenderCameras();
    const std::vector<uint8_t> dark = target->Present();
    EXPECT_TRUE(Near(target->At(dark, cx, cy), Color32(0, 0, 0, 255)));

    // The scene's objects go while the GLES target is still alive, and before the managers are
    // emptied. The target is declared first, so it is destroyed last even when an assertion leaves
    // the test early.
    scene.reset();
    GetCameraManager().Clear();
    GetRendererScene().Clear();
}

namespace
{
// Unlit: the material's colour.
const char* const kFlatColorShader = R"(Shader "Test/FlatColor" {
    SubShader {
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = _Color; }
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
            }
        }
    }
    Fallback Off
})";

// The built-in shaders probe rendering finds by name, and a quality level
// with realtime probes on.
class ScopedProbeRenderingSetup
{
public:
    // Swaps a script mapper and quality settings of its own into the global manager slots and
    // keeps the earlier pointers for the destructor. It must be alive before a probe render is
    // requested and until the last one has run.
    ScopedProbeRenderingSetup()
    {
        m_SavedMapper = GetGlobalManagerPointer(kScriptMapperSlot);
        m_Mapper = NewObject<ScriptMapper>();
        m_Mapper->Reset();
        for (const char* file : {"Internal-BlitCopy.shader", "Internal-CubeBlend.shader", "Internal-CubeCopy.shader",
                                 "Internal-CubeBlur.shader"})
        {
            const char* text = databuild::FindBuiltinShaderSource(file);
            // A fatal gtest assertion returns from its function and can't be used in a
            // constructor, so a missing source is recorded with EXPECT. The null checks below let
            // the loop carry on to the remaining files.
            EXPECT_NE(text, nullptr) << file;
            Shader* shader = NewObject<Shader>();
            shader->Reset();
            shader->SetScript(EngineString(text != nullptr ? text : ""));
            // The shader is registered under the name read from its own text, not under the file
            // name.
            m_Mapper->AddShader(shader, databuild::ShaderNameOfText(text != nullptr ? text : ""));
            m_Shaders.push_back(shader);
        }
        SetManagerSlot(kScriptMapperSlot, m_Mapper);
        // The filters keep their materials between uses, and those may belong to shaders of the
        // mapper just replaced. Dropping them after the slot is set makes the next use look its
        // shaders up in the new mapper.
        ForgetImageFilterMaterials();
        ForgetCubemapFilterMaterials();

        m_SavedQuality = GetGlobalManagerPointer(kQualitySettingsSlot);
        m_Quality = NewObject<QualitySettings>();
        m_Quality->Reset();
        QualitySetting level;
        level.realtimeReflectionProbes = true;
        // The list holds a single level and index 0 selects it, so realtime probes are on for as
        // long as these settings sit in the slot.
        m_Quality->SetLevels({level}, 0);
        SetManagerSlot(kQualitySettingsSlot, m_Quality);
    }
    // Takes everything down in an order that leaves nothing pointing at a destroyed object. Cached
    // materials go first, then each slot gets its earlier manager back before the temporary one is
    // destroyed, and the shaders go last, after the mapper that lists them.
    ~ScopedProbeRenderingSetup()
    {
        ForgetImageFilterMaterials();
        ForgetCubemapFilterMaterials();
        SetManagerSlot(kQualitySettingsSlot, m_SavedQuality);
        DestroySingleObject(m_Quality);
        SetManagerSlot(kScriptMapperSlot, m_SavedMapper);
        DestroySingleObject(m_Mapper);
        for (Shader* shader : m_Shaders)
            DestroySingleObject(shader);
    }
    // A copy would restore the slots and destroy the same objects a second time.
    ScopedProbeRenderingSetup(const ScopedProbeRenderingSetup&) = delete;
    ScopedProbeRenderingSetup& operator=(const ScopedProbeRenderingSetup&) = delete;

private:
    // The two saved pointers are only borrowed and go back into their slots. The mapper, the
    // quality settings and the shaders are owned and destroyed by this class.
    Object* m_SavedMapper = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Object* m_SavedQuality = nullptr;
    QualitySettings* m_Quality = nullptr;
    std::vector<Shader*> m_Shaders;
};

// The RGBA texels of one face and mip level, bottom row first.
std::vector<Color32> ReadFace(RenderTexture& texture, int face, int mipLevel)
{
    // Each mip level halves the size, with a floor of one texel: a width of 16 gives 4 at level 2,
    // and 16 >> 5 would be 0 but becomes 1. The width stands for both sides, so the texture has to
    // be square.
    const int size = std::max(texture.GetWidth() >> mipLevel, 1);
    std::vector<Color32> texels(size_t(size * size));
    // The readback works on the active render texture, so the wanted face and level are made
    // active first. The earlier one is put back afterwards, so that reading between render steps
    // doesn't redirect later drawing.
    RenderTexture* saved = GetActiveRenderTexture();
    RenderTexture::SetActive(&texture, mipLevel, face);
    // The cast relies on Color32 being four bytes in the order r, g, b, a.
    EXPECT_TRUE(GetGfxDevice().ReadbackImage(0, 0, size, size, reinterpret_cast<uint8_t*>(texels.data())));
    RenderTexture::SetActive(saved);
    return texels;
}
} // namespace

// Follows one probe through its whole life: a render spread over three steps, the contents of its
// faces and mip levels, its entry in the cube table, a render into a caller's texture, and the
// release of the manager's own textures.
TEST(ReflectionGLES, ARealtimeProbeRendersConvolvesAndFinishesItsCube)
{
    std::string why;
    std::unique_ptr<GLESTarget> target = GLESTarget::Create(kWidth, kHeight, &why);
    if (target == nullptr)
        GTEST_SKIP() << why;
    GetCameraManager().Clear();
    GetRendererScene().Clear();
    CreateBuiltinTextures();
    ASSERT_NE(GetReflectionProbesPointer(), nullptr);
    ReflectionProbes& probes = GetReflectionProbes();
    // The pool is global and may have been set up by an earlier test, so it is only created when
    // there is none.
    if (GetTemporaryRenderTexturePool() == nullptr)
        InitTemporaryRenderTexturePool();
    // Declared before the scene, so that the scene's objects go first, even if an assertion ends
    // the test early.
    auto setup = std::make_unique<ScopedProbeRenderingSetup>();
    auto scene = std::make_unique<SceneObjects>();

    Shader* flat = NewObject<Shader>();
    flat->Reset();
    flat->SetScript(EngineString(kFlatColorShader));
    scene->assets.push_back(flat);
    // A red cube in front of the probe (+z), nothing elsewhere.
    scene->MakeMeshObject(scene->MakeCube(), scene->MakeMaterial(flat, ColorRGBA(1, 0, 0, 1)), Vector3f(0, 0, 3),
                          1.0f);
    Velto::GameObject& holder = CreateGameObject("Probe", "Transform", nullptr);
    scene->gameObjects.push_back(&holder);

    // The manager writes its results back into this local variable (realtimeTexture,
    // renderPending, renderState). It therefore has to outlive its registration, and RemoveProbe
    // is called before the function ends.
    ReflectionProbe probe;
    probe.transform = holder.GetTransformPtr();
    probe.mode = kReflectionProbeRealtime;
    // The size 16 is repeated as a literal below, in the centre index, the level sizes and the
    // picture. A change here has to be made there as well.
    probe.resolution = 16;
    probe.hdr = false;
    probe.clearFlags = kClearSolidColor;
    probe.backgroundColor = ColorRGBA(0, 0, 1, 0);
    probe.nearClip = 0.1f;
    probe.farClip = 50.0f;
    probe.renderFlag = true;
    probes.AddProbe(probe);
    Renderer::ProcessPendingSceneRegistrations(true);
    // The camera's flag is set to the opposite of the probe's renderFlag, so finding it true after
    // the first step shows that the render copied it.
    GetReflectionProbesCamera().SetProbeRenderFlag(false);

    // All faces at once: faces, convolution, finish, one step a frame.
    InstanceID stateTextures[2] = {0, 0};
    // A target ID of 0 makes the result go to a texture of the probe's own, which shows up in
    // realtimeTexture.
    probes.RequestRender(probe, kReflectionProbeAllFacesAtOnce, 0, false);
    GetGfxDevice().BeginFrame();
    for (int frame = 0; frame < 3; ++frame)
    {
        // The count is read before each step and goes 3, 2, 1, so one call runs exactly one step.
        // The texture ID stays 0 until the third step has finished, which means that a half-done
        // cube is never published.
        EXPECT_EQ(probes.GetQueuedStepCount(), size_t(3 - frame));
        EXPECT_EQ(probe.realtimeTexture, 0) << "frame " << frame;
        probes.ExecuteSteps();
        if (frame == 0)
        {
            // The probe's flag reaches the capture camera; the render-texture
            // enable count it raised while rendering is back down.
            EXPECT_TRUE(GetReflectionProbesCamera().GetProbeRenderFlag());
            EXPECT_EQ(RenderTexture::GetTemporaryEnableCount(), 0);
            ASSERT_NE(probe.renderState, nullptr);
            // The IDs are noted now because renderState is null again once the last step is done.
            // They are needed at the end to see whether the textures still exist.
            stateTextures[0] = probe.renderState->captureTexture;
            stateTextures[1] = probe.renderState->convolutionTexture;
        }
    }
    EXPECT_FALSE(probe.renderPending);
    EXPECT_EQ(probe.renderState, nullptr) << "the render state is available again";
    RenderTexture* cube = dynamic_instanceid_cast<RenderTexture>(Object::IDToPointer(probe.realtimeTexture));
    ASSERT_NE(cube, nullptr);
    EXPECT_TRUE(probe.hasRealtimeTexture);
    EXPECT_EQ(cube->GetDimension(), 4);
    // The loop over the rough levels and the choice of the last level but one both need more than
    // two levels.
    ASSERT_GT(cube->CountMipmaps(), 2);

    const Color32 red(255, 0, 0, 255), blue(0, 0, 255, 255);
    // The centre texel of a face is then 8 * 16 + 8 = 136. The red cube's near side is 2.5 away
    // and reaches 0.5 to each side, which is 0.2 of the half face or 1.6 texels, so this texel is
    // covered and the corner is not.
    const int c = 16 / 2;
    const std::vector<Color32> front = ReadFace(*cube, 4, 0);
    EXPECT_TRUE(Near(front[size_t(c * 16 + c)], red)) << "+z sees the cube";
    EXPECT_TRUE(Near(front[0], blue)) << "+z's corner sees the background";
    for (int face : {0, 1, 2, 3, 5})
        EXPECT_TRUE(Near(ReadFace(*cube, face, 0)[size_t(c * 16 + c)], blue)) << "face " << face;

    // Rougher levels spread the cube over a wider cone: at the centre of +z
    // red fades into the background level by level; -z stays blue.
    const int last = cube->CountMipmaps() - 1;
    // One more than a channel can hold, so the first comparison passes whatever the level
    // contains.
    int previousRed = 256;
    for (int l = 1; l <= last; ++l)
    {
        const int size = 16 >> l;
        // At level 1 the size is 8 and the index 4 * 8 + 4 = 36. At a size of 1 both halves are 0,
        // so the index falls on the only texel.
        const Color32 v = ReadFace(*cube, 4, l)[size_t((size / 2) * size + size / 2)];
        EXPECT_GT(v.r, 0) << "red reaches level " << l;
        EXPECT_GT(v.b, 20) << "so does the background, level " << l;
        EXPECT_LE(v.r, previousRed) << "level " << l;
        previousRed = v.r;
    }
    EXPECT_GT(ReadFace(*cube, 4, 1)[size_t(4 * 8 + 4)].r, 20) << "the first rough level keeps much of the red";
    EXPECT_LT(previousRed, 20) << "the roughest little of it";
    EXPECT_TRUE(Near(ReadFace(*cube, 5, last)[0], blue));

    // A renderer near the probe samples its cube.
    probes.RebuildTables();
    ASSERT_EQ(probes.GetCubeData().size(), 1u);
    EXPECT_EQ(probes.GetCubeData()[0].textureID, cube->GetTextureID());

    // The six faces (+x to -z) side by side, the sharp level on top and the
    // roughest but one beneath, four pixels a texel, left beside the program
    // as probe_faces.png.
    constexpr int kScale = 4;
    // The picture is 384 by 128 pixels: six faces of 64 across, and two bands of 64 rows.
    const int pictureWidth = 16 * 6 * kScale, pictureHeight = 32 * kScale;
    const int level = std::max(last - 1, 0), levelSize = 16 >> level;
    std::vector<uint8_t> picture(size_t(pictureWidth * pictureHeight * 4));
    for (int face = 0; face < 6; ++face)
    {
        const std::vector<Color32> sharp = ReadFace(*cube, face, 0), blurred = ReadFace(*cube, face, level);
        for (int y = 0; y < 16 * kScale; ++y)
            for (int x = 0; x < 16 * kScale; ++x)
            {
                const int tx = x / kScale, ty = y / kScale;
                const Color32 top = sharp[size_t(ty * 16 + tx)];
                // Nearest-texel enlargement of the small level to 16 texels. With a levelSize of
                // 2, ty from 0 to 7 picks row 0 and from 8 to 15 row 1. The multiplication has to
                // come before the division, or the integer result would be 0 throughout.
                const Color32 bottom = blurred[size_t((ty * levelSize / 16) * levelSize + tx * levelSize / 16)];
                const size_t column = size_t(face * 16 * kScale + x);
                // Rows count from the bottom, as ReadFace delivers them, so adding 64 rows puts
                // the sharp level in the upper half.
                std::memcpy(&picture[(size_t(y + 16 * kScale) * size_t(pictureWidth) + column) * 4], &top, 4);
                std::memcpy(&picture[(size_t(y) * size_t(pictureWidth) + column) * 4], &bottom, 4);
            }
    }
    SavePicture(picture, pictureWidth, pictureHeight, "probe_faces.png");

    // Without time slicing into a target: one frame, the target holds the
    // cube and the probe's own texture goes.
    RenderTexture* targetCube = NewObject<RenderTexture>();
    targetCube->Reset();
    targetCube->SetWidth(16);
    targetCube->SetHeight(16);
    // The same dimension value that the probe's own cube reported above.
    targetCube->SetDimension(4);
    targetCube->SetDepthFormat(0);
    targetCube->SetMipMap(true);
    // The mip levels exist but aren't generated automatically, which leaves their contents to the
    // probe's convolution.
    targetCube->SetGenerateMips(false);
    scene->assets.push_back(targetCube);
    // Noted before the request, since the render sets realtimeTexture to 0. The check afterwards
    // goes through this ID because the pointer in cube may no longer be used once the texture is
    // deleted.
    const InstanceID own = probe.realtimeTexture;
    probes.RequestRender(probe, kReflectionProbeNoTimeSlicing, targetCube->GetInstanceID(), true);
    // A single call empties the whole queue in this mode, where the request above took three.
    probes.ExecuteSteps();
    EXPECT_EQ(probes.GetQueuedStepCount(), 0u);
    EXPECT_EQ(probe.realtimeTexture, 0);
    EXPECT_EQ(Object::IDToPointer(own), nullptr) << "the probe's own texture is deleted";
    EXPECT_TRUE(Near(ReadFace(*targetCube, 4, 0)[size_t(c * 16 + c)], red));
    EXPECT_TRUE(Near(ReadFace(*targetCube, 5, 0)[size_t(c * 16 + c)], blue));

    // The probe must leave the manager first: the reference probes is no longer valid once
    // DestroyReflectionProbes has run.
    probes.RemoveProbe(probe);
    // The manager's render states take their textures with them.
    for (InstanceID id : stateTextures)
        EXPECT_NE(Object::IDToPointer(id), nullptr);
    DestroyReflectionProbes();
    for (InstanceID id : stateTextures)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // The manager is global and later tests fetch it without creating it, so a new one has to take
    // its place.
    CreateReflectionProbes();
    scene.reset();
    setup.reset();
    GetCameraManager().Clear();
    GetRendererScene().Clear();
}

// Joins the two halves tested above: a probe renders its cube, and a camera then draws a shiny
// sphere that samples it. The sphere mirrors something that the camera itself can't see.
TEST(ReflectionGLES, AShinySphereShowsTheRealtimeProbeAroundIt)
{
    std::string why;
    std::unique_ptr<GLESTarget> target = GLESTarget::Create(kWidth, kHeight, &why);
    if (target == nullptr)
        GTEST_SKIP() << why;
    GetCameraManager().Clear();
    GetRendererScene().Clear();
    CreateBuiltinTextures();
    if (GetTemporaryRenderTexturePool() == nullptr)
        InitTemporaryRenderTexturePool();
    ReflectionProbes& probes = GetReflectionProbes();
    // Removes any default reflection, so the colours on the sphere can only come from the probe.
    probes.SetDefaultReflection(0, 1.0f);
    auto setup = std::make_unique<ScopedProbeRenderingSetup>();
    auto scene = std::make_unique<SceneObjects>();
    Shader* flat = NewObject<Shader>();
    flat->Reset();
    flat->SetScript(EngineString(kFlatColorShader));
    scene->assets.push_back(flat);
    Shader* shiny = NewObject<Shader>();
    shiny->Reset();
    shiny->SetScript(EngineString(kShinyShader));
    scene->assets.push_back(shiny);
    Mesh* sphere = MakeSphere();
    scene->assets.push_back(sphere);

    // The camera looks along +z at the sphere; behind the camera, where the
    // sphere's centre reflects, a red cube the camera does not see.
    Camera& camera = scene->MakeCamera(Vector3f(0, 0, -3), kClearSolidColor, ColorRGBA(0, 0, 0, 1));
    camera.SetFieldOfView(30.0f);
    scene->MakeMeshObject(scene->MakeCube(), scene->MakeMaterial(flat, ColorRGBA(1, 0, 0, 1)), Vector3f(0, 0, -6),
                          2.0f);
    MeshRenderer& ball =
        scene->MakeMeshObject(sphere, scene->MakeMaterial(shiny, ColorRGBA(1, 1, 1, 1)), Vector3f(0, 0, 0), 1.0f);
    ball.SetReflectionProbeUsage(1);
    // The probe does not capture the sphere it sits in.
    ball.GetGameObject().SetLayer(8);

    Velto::GameObject& holder = CreateGameObject("Probe", "Transform", nullptr);
    scene->gameObjects.push_back(&holder);
    ReflectionProbe probe;
    probe.transform = holder.GetTransformPtr();
    probe.mode = kReflectionProbeRealtime;
    probe.resolution = 32;
    probe.hdr = false;
    probe.clearFlags = kClearSolidColor;
    probe.backgroundColor = ColorRGBA(0, 0, 1, 0);
    probe.nearClip = 0.1f;
    probe.farClip = 50.0f;
    // Clears bit 8 alone, so the probe sees every layer except the one the ball was put on. Both
    // numbers have to change together.
    probe.cullingMask = ~(1 << 8);
    probes.AddProbe(probe);
    Renderer::ProcessPendingSceneRegistrations(true);

    probes.RequestRender(probe, kReflectionProbeNoTimeSlicing, 0, false);
    GetGfxDevice().BeginFrame();
    // Nothing here calls ExecuteSteps, so Update has to run the queued render itself. It comes
    // before RenderCameras because the ball needs the finished cube in the same frame.
    probes.Update();
    ASSERT_TRUE(probe.hasRealtimeTexture);
    GetCameraManager().RenderCameras();
    const std::vector<uint8_t> frame = target->Present();
    SavePicture(frame, kWidth, kHeight, "shiny_sphere_probe.png");

    const int cx = kWidth / 2, cy = kHeight / 2;
    const int r = int(0.5f / (3.0f * std::tan(15.0f * 3.1415927f / 180.0f)) * (kHeight / 2));
    // As in the first test, r is 29 and k is 24. Seen from the probe the red cube reaches only
    // about 11 degrees to each side of -z, while the ray mirrored here points close to +x, so it
    // finds the background.
    const int k = r * 85 / 100;
    EXPECT_TRUE(Near(target->At(frame, cx, cy), Color32(255, 0, 0, 255))) << "the centre reflects the red cube";
    EXPECT_TRUE(Near(target->At(frame, cx + k, cy), Color32(0, 0, 255, 255))) << "the rim the probe's background";
    EXPECT_TRUE(Near(target->At(frame, 2, 2), Color32(0, 0, 0, 255))) << "background";

    probes.RemoveProbe(probe);
    scene.reset();
    setup.reset();
    GetCameraManager().Clear();
    GetRendererScene().Clear();
}

// Covers the flat kind of probe, which captures a single rectangular view instead of six faces.
// The checks cover its table entry, the texture it makes, and where the objects land in the image.
TEST(ReflectionGLES, AFlatProbeCapturesTheSceneInFrontOfIt)
{
    std::string why;
    std::unique_ptr<GLESTarget> target = GLESTarget::Create(kWidth, kHeight, &why);
    if (target == nullptr)
        GTEST_SKIP() << why;
    GetCameraManager().Clear();
    GetRendererScene().Clear();
    CreateBuiltinTextures();
    if (GetTemporaryRenderTexturePool() == nullptr)
        InitTemporaryRenderTexturePool();
    ReflectionProbes& probes = GetReflectionProbes();
    auto setup = std::make_unique<ScopedProbeRenderingSetup>();
    auto scene = std::make_unique<SceneObjects>();
    Shader* flat = NewObject<Shader>();
    flat->Reset();
    flat->SetScript(EngineString(kFlatColorShader));
    scene->assets.push_back(flat);

    // The probe's plane faces +z; its camera looks back along -z from the
    // near plane. A red cube in front of it up on the +x side, a green one
    // on the -x side behind the plane, which it must not see.
    scene->MakeMeshObject(scene->MakeCube(), scene->MakeMaterial(flat, ColorRGBA(1, 0, 0, 1)), Vector3f(1, 0.5f, -3),
                          1.0f);
    scene->MakeMeshObject(scene->MakeCube(), scene->MakeMaterial(flat, ColorRGBA(0, 1, 0, 1)), Vector3f(-1, 0, 3),
                          1.0f);
    Velto::GameObject& holder = CreateGameObject("Flat Probe", "Transform", nullptr);
    scene->gameObjects.push_back(&holder);
    // Four units wide, two high: the view spans x in [-2, 2], y in [-1, 1].
    holder.GetTransform().SetLocalScale(Vector3f(2, 1, 1));

    ReflectionProbe probe;
    probe.transform = holder.GetTransformPtr();
    probe.type = kReflectionProbeFlat;
    probe.mode = kReflectionProbeRealtime;
    probe.resolution = 32;
    probe.hdr = false;
    probe.clearFlags = kClearSolidColor;
    probe.backgroundColor = ColorRGBA(0, 0, 1, 0);
    probe.nearClip = 0.1f;
    probe.farClip = 50.0f;
    probes.AddProbe(probe);
    Renderer::ProcessPendingSceneRegistrations(true);

    // The entry is there before anything has been rendered. Flat probes have a table of their own,
    // and the cube table stays empty.
    ASSERT_EQ(probes.GetFlatData().size(), 1u);
    EXPECT_EQ(probe.index, 0);
    EXPECT_TRUE(probes.GetCubeData().empty());
    // Each axis is divided by the scale: the width scale of 2 gives 1 / 2 = 0.5 and the height
    // scale of 1 leaves 1.
    EXPECT_FLOAT_EQ(probes.GetFlatData()[0].firstAxis.x, 0.5f) << "the first axis over the probe's width scale";
    EXPECT_FLOAT_EQ(probes.GetFlatData()[0].secondAxis.y, 1.0f);

    probes.RequestRender(probe, kReflectionProbeNoTimeSlicing, 0, false);
    GetGfxDevice().BeginFrame();
    // The steps must also bring the table up to date: the texture ID is compared below without a
    // call to RebuildTables.
    probes.ExecuteSteps();
    ASSERT_TRUE(probe.hasRealtimeTexture);
    RenderTexture* capture = dynamic_instanceid_cast<RenderTexture>(Object::IDToPointer(probe.realtimeTexture));
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->GetDimension(), 2);
    EXPECT_EQ(capture->GetWidth(), 32);
    // The flat table carries the probe's own texture, not the black one.
    EXPECT_EQ(probes.GetFlatData()[0].textureID, capture->GetTextureID());

    const std::vector<Color32> texels = ReadFace(*capture, 0, 0);
    auto at = [&](float x, float y)
    {
        // Texel of world (x, y) on the probe's plane: u along +x over the
        // four-unit width; the camera's up is the probe's down, so the rows,
        // read from the image's bottom, run along -y over the two units.
        const int u = std::clamp(int((x + 2.0f) / 4.0f * 32.0f), 0, 31);
        // For world (1, 0.5), u is 3 / 4 * 32 = 24 and v is 0.5 / 2 * 32 = 8, so the index is 8 *
        // 32 + 24 = 280. The clamp matters at the far edge, where x = 2 would give column 32.
        const int v = std::clamp(int((1.0f - y) / 2.0f * 32.0f), 0, 31);
        return texels[size_t(v * 32 + u)];
    };
    const Color32 red(255, 0, 0, 255), blue(0, 0, 255, 255);
    // The red cube covers x in [0.5, 1.5], y in [0, 1].
    EXPECT_TRUE(Near(at(1.0f, 0.5f), red)) << "the cube in front";
    // A point away from the cube's middle, at column 21 and row 3. The cube fills columns 20 to 27
    // and rows 0 to 15, so an image flipped in x or y would show blue here.
    EXPECT_TRUE(Near(at(0.7f, 0.8f), red));
    EXPECT_TRUE(Near(at(1.0f, -0.5f), blue)) << "below the cube";
    EXPECT_TRUE(Near(at(-1.0f, 0.5f), blue)) << "nothing in front on the -x side";
    EXPECT_TRUE(Near(at(1.8f, 0.5f), blue)) << "beside the cube";
    EXPECT_TRUE(Near(at(-1.9f, -0.9f), blue));
    // Every texel is counted, so even a sliver of the green cube at the edge of the image would be
    // noticed.
    int green = 0;
    for (const Color32& c : texels)
        green += c.g > 128 ? 1 : 0;
    EXPECT_EQ(green, 0) << "the cube behind the plane is not captured";

    std::vector<uint8_t> picture(size_t(32 * 32 * 4));
    std::memcpy(picture.data(), texels.data(), picture.size());
    SavePicture(picture, 32, 32, "flat_probe.png");

    // The probe is taken out while the local variable and the transform it points to still exist.
    probes.RemoveProbe(probe);
    scene.reset();
    setup.reset();
    GetCameraManager().Clear();
    GetRendererScene().Clear();
}
