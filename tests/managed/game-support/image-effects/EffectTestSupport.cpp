/*
 * Builds the stage, draws frames and takes the measurements that the effect tests share. SetUp
 * makes the device first, then the script world, the manager slots and the scene, and TearDown
 * takes them down with the device last. A test adds its effect to the scene's camera through
 * managed AddComponent, and the next Render runs the effect's Start and draws. Objects pushed into
 * the scene's asset list live as long as the scene, while the managers and engine shaders made in
 * SetUp are destroyed one by one. Manager slots, cameras and the temporary pool are global, so
 * both ends of a test clear them.
 */
#include "tests/managed/game-support/image-effects/EffectTestSupport.h"

#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "core/math/Quaternion.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/Texture2D.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/camera/GoldenPictures.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/SampleContent.h"
#include "tools/databuild/ShaderContent.h"

namespace effecttest
{
namespace
{
void StartScripting()
{
    apitest::StartEngineApi();
    objects_test::EnsureObjectModel();
    // AddEffect looks classes up by name across the loaded images, so an effect's class has to
    // come from one of these three assemblies.
    bindingtest::UseScriptAssemblies({"VeltoEngine.dll", kGameSupportAssembly, kTestAssembly});
}

// A square texture of a horizontal ramp from black to white.
Texture2D* MakeRamp(std::vector<Object*>& assets)
{
    constexpr int kSize = 32;
    Texture2D* texture = NewObject<Texture2D>();
    texture->Reset();
    texture->InitTexture(kSize, kSize, kTexFormatRGBA32);
    std::vector<Color32> pixels(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            // Dividing by kSize - 1 makes the last column reach full white: x = 0 gives 0, x = 16
            // gives 131 and x = 31 gives 255.
            const uint8_t v = uint8_t(x * 255 / (kSize - 1));
            pixels[size_t(y * kSize + x)] = Color32(v, v, v, 255);
        }
    texture->SetPixels32(0, pixels.data(), kSize * kSize);
    texture->Apply(false, false);
    assets.push_back(texture);
    return texture;
}
} // namespace

void EffectTest::SetUp()
{
    std::string why;
    target = camera_test::GLESTarget::Create(StageWidth(), StageHeight(), &why, StageHasCompute());
    // GTEST_SKIP returns from SetUp here, so a skipped test has no scene, managers or mapper.
    // googletest still calls TearDown afterwards.
    if (target == nullptr)
        GTEST_SKIP() << why;
    StartScripting();
    m_Time = NewObject<TimeManager>();
    m_Time->ResetTime(true);
    m_Calls = NewObject<DelayedCallManager>();
    SetManagerSlot(kTimeManagerSlot, m_Time);
    SetManagerSlot(kDelayedCallManagerSlot, m_Calls);
    // Render draws every camera the manager holds, so one left registered by an earlier test would
    // draw into this test's picture.
    GetCameraManager().Clear();
    GetRendererScene().Clear();
    if (GetTemporaryRenderTexturePool() == nullptr)
        InitTemporaryRenderTexturePool();
    // The plain copy's and the depth-normals pass's shaders, where the
    // engine looks for them.
    m_SavedMapper = GetGlobalManagerPointer(kScriptMapperSlot);
    m_Mapper = NewObject<ScriptMapper>();
    m_Mapper->Reset();
    for (const char* file : {"Internal-BlitCopy.shader", "Camera-DepthNormalTexture.shader"})
    {
        Shader* shader = databuild::MakeImageEffectShader(file);
        m_Mapper->AddShader(shader, databuild::ShaderNameOfText(databuild::FindBuiltinShaderSource(file)));
        m_EngineShaders.push_back(shader);
    }
    SetManagerSlot(kScriptMapperSlot, m_Mapper);
    // Comes after the new mapper is in its slot, so that filter materials made from now on find
    // this test's shaders and none made from an earlier test's shaders is used.
    ForgetImageFilterMaterials();
    BuildScene();
}

void EffectTest::TearDown()
{
    // After a skipped SetUp m_Calls is still null, and the clean-up below would dereference it.
    if (target == nullptr)
        return;
    m_Scene.reset();
    GetCameraManager().Clear();
    GetRendererScene().Clear();
    ReleaseAllCameraImageFilters();
    ForgetImageFilterMaterials();
    // Unbinds whatever texture a test left active before the pool's textures are destroyed.
    RenderTexture::SetActive(nullptr);
    if (TempRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        TempRenderTexturePool::DestroyAll(*pool);
    // The slot gets its old mapper back before the stage's own is destroyed, so it doesn't point
    // at a dead object in between.
    SetManagerSlot(kScriptMapperSlot, m_SavedMapper);
    DestroySingleObject(m_Mapper);
    for (Shader* shader : m_EngineShaders)
        DestroySingleObject(shader);
    m_EngineShaders.clear();
    m_Calls->ClearAll();
    DestroySingleObject(m_Calls);
    DestroySingleObject(m_Time);
    SetManagerSlot(kTimeManagerSlot, nullptr);
    SetManagerSlot(kDelayedCallManagerSlot, nullptr);
    SetScriptingManagerTables(nullptr, nullptr);
    // Last, because the textures, materials and shaders destroyed above hold resources of this
    // device.
    target.reset();
}

void EffectTest::BuildScene()
{
    m_Scene = std::make_unique<camera_test::SceneObjects>();
    camera_test::SceneObjects& s = *m_Scene;
    Shader* sprites = s.LoadBuiltinShader("Sprites-Default.shader");
    ASSERT_NE(sprites, nullptr);
    Material* material = s.MakeMaterial(sprites, ColorRGBA(1, 1, 1, 1));
    // The camera sees 8 x 12 units: one unit is 20 pixels.
    m_Camera = &s.MakeCamera(Vector3f(0, 0, -10), kClearSolidColor, ColorRGBA(0.1f, 0.12f, 0.2f, 1));
    // The orthographic size is half the view's height, so 6 gives 12 units. A point maps to pixel
    // (80 + 20x, 120 + 20y) on the 160 x 240 stage: the white spot at (1.6, 3.0) lands on (112,
    // 180), the values in SceneLayout. Moving an object or the camera means changing those
    // constants and the golden pictures too.
    m_Camera->SetOrthographic(true);
    m_Camera->SetOrthographicSize(6.0f);
    // Depth spans the scene: 0.3 to 20 units in front of the camera.
    m_Camera->SetFar(20.0f);
    struct Square
    {
        Color32 color;
        float x, y, size;
    };
    const Square squares[] = {
        {Color32(230, 40, 40, 255), -1.5f, 1.5f, 3.0f},  // red, pixels 30..90 x 150..210
        {Color32(40, 200, 60, 255), 1.6f, -0.4f, 2.6f},  // green
        {Color32(40, 80, 230, 255), -1.0f, -2.2f, 2.2f}, // blue, over the green's corner
        {Color32(240, 220, 40, 255), 2.5f, 3.6f, 1.2f},  // yellow
        {Color32(255, 255, 255, 255), 1.6f, 3.0f, 0.5f}, // the white spot, 10 pixels wide
    };
    float depth = 0.0f;
    for (const Square& q : squares)
    {
        s.MakeSprite(s.MakeTexture(q.color), material, Vector3f(q.x, q.y, depth), q.size);
        // Each square sits 0.01 nearer the camera than the one before, from 0 down to -0.04, so
        // the array's order decides which covers which where they overlap.
        depth -= 0.01f;
    }
    SpriteRenderer& ramp = s.MakeSprite(MakeRamp(s.assets), material, Vector3f(0, -4.8f, 0.5f), 1.0f);
    ramp.GetGameObject().GetTransform().SetLocalScale(Vector3f(7.0f, 1.6f, 1.0f));

    // Two turned cubes at different depths, lit by the ambient term alone:
    // the opaque geometry of the depth texture.
    int ambient = -1;
    FindBuiltinVector("glstate_lightmodel_ambient", &ambient);
    GetGfxDevice().GetBuiltinParamValues().vectors[ambient] = BuiltinVector{0.5f, 0.5f, 0.5f, 1.0f};
    Shader* standard = s.LoadBuiltinShader("Standard.shader");
    ASSERT_NE(standard, nullptr);
    Mesh* cube = s.MakeCube();
    struct Cube
    {
        ColorRGBA color;
        Vector3f position, degrees;
        float size;
    };
    // Both centres project to the cube pixels in SceneLayout: (-2.3, -2.9) to (34, 62) and (2.5,
    // -2.9) to (130, 62). With the camera at z = -10 they lie 13 and 18 units away, inside the far
    // plane of 20.
    const Cube cubes[] = {
        {ColorRGBA(0.9f, 0.5f, 0.2f, 1), Vector3f(-2.3f, -2.9f, 3.0f), Vector3f(30, 40, 0), 1.5f},
        {ColorRGBA(0.3f, 0.8f, 0.9f, 1), Vector3f(2.5f, -2.9f, 8.0f), Vector3f(-25, 30, 15), 1.3f},
    };
    constexpr float kRadians = 3.14159265f / 180.0f;
    for (const Cube& c : cubes)
    {
        MeshRenderer& r = s.MakeMeshObject(cube, s.MakeMaterial(standard, c.color), c.position, c.size);
        r.GetGameObject().GetTransform().SetRotation(QuaternionFromEuler(c.degrees * kRadians));
    }
}

Velto::GameObject& EffectTest::CameraObject() const
{
    return m_Camera->GetGameObject();
}

// Goes through the managed AddComponent, as a script would, then finds the native behaviour by the
// instance ID of the returned component.
MonoBehaviour* EffectTest::AddEffect(const char* nameSpace, const char* className,
                                     const std::vector<databuild::ImageEffectShaderRow>& rows)
{
    ambrel::Class* klass = ambrel::FindClassInAnyImage(nameSpace, className);
    EXPECT_NE(klass, nullptr) << nameSpace << "." << className;
    if (klass == nullptr)
        return nullptr;
    auto* go = reinterpret_cast<VeltoEngine::GameObject*>(databuild::ManagedWrapperOf(&CameraObject()));
    VeltoEngine::Component* added = go->AddComponent(ambrel::GetSystemType(klass));
    MonoBehaviour* behaviour =
        added != nullptr ? dynamic_instanceid_cast<MonoBehaviour>(Object::IDToPointer(added->m_InstanceID)) : nullptr;
    EXPECT_NE(behaviour, nullptr) << className << " was not added";
    // The fields are filled only after AddComponent returns, so code that runs inside it doesn't
    // see these shaders yet. Start does, since it waits for the delayed calls of the next Render
    // or RunDelayedCalls. Empty rows give an effect without its shaders.
    if (behaviour != nullptr)
        databuild::FillImageEffectShaders(*behaviour, m_Scene->assets, rows);
    return behaviour;
}

VeltoEngine::Shader* EffectTest::LoadShader(const char* shaderFile)
{
    Shader* shader = databuild::MakeImageEffectShader(shaderFile);
    EXPECT_NE(shader, nullptr) << shaderFile;
    if (shader == nullptr)
        return nullptr;
    m_Scene->assets.push_back(shader);
    return reinterpret_cast<VeltoEngine::Shader*>(databuild::ManagedWrapperOf(shader));
}

// Reports no failure of its own for text the device cannot run, which lets a test hand an effect
// an unsupported shader on purpose.
VeltoEngine::Shader* EffectTest::ShaderFromText(const std::string& text)
{
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    shader->SetScript(EngineString(text.c_str()));
    m_Scene->assets.push_back(shader);
    return reinterpret_cast<VeltoEngine::Shader*>(databuild::ManagedWrapperOf(shader));
}

std::string EffectTest::ImageShaderText(const std::vector<PassText>& passes, const std::string& uniforms,
                                        const std::vector<std::string>& textures)
{
    std::string bindings = "SetTexture 0 [_MainTex] 2D 0\n";
    std::string samplers = "uniform lowp sampler2D _MainTex;\n";
    for (size_t i = 0; i < textures.size(); ++i)
    {
        // Unit 0 belongs to _MainTex, so extra textures start at 1: {"_A", "_B"} take units 1 and
        // 2 in every pass.
        const std::string unit = std::to_string(i + 1);
        bindings += "SetTexture " + unit + " [" + textures[i] + "] 2D " + unit + "\n";
        samplers += "uniform highp sampler2D " + textures[i] + ";\n";
    }
    std::string text = "Shader \"Hidden/EffectTests\" {\n"
                       "Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n"
                       "SubShader { Cull Off ZWrite Off ZTest Always\n";
    // Passes keep the vector's order, so an index into it is the pass number to draw with. They
    // share bindings, samplers and uniforms and differ only in blend line and fragment body. Both
    // stages sit in the "vp" text, split by #ifdef, and "fp" is only a stub. The uniforms go
    // inside the FRAGMENT part, so the vertex stage cannot read them.
    for (const PassText& pass : passes)
        text += "Pass { " + pass.blend +
                "\nProgram \"vp\" { SubProgram \"gles3 \" { Bind \"vertex\" Vertex Bind \"texcoord\" TexCoord0\n" +
                bindings +
                "\"!!GLES3#version 300 es\n#ifdef VERTEX\nuniform highp mat4 glstate_matrix_mvp;\n"
                "in highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD0;\nout highp vec2 v_TexCoord;\n"
                "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_TexCoord = in_TEXCOORD0; }\n"
                "#endif\n#ifdef FRAGMENT\n" +
                samplers + uniforms +
                "\nin highp vec2 v_TexCoord;\n"
                "layout(location = 0) out lowp vec4 out_Color;\nvoid main() { " +
                pass.fragment +
                " }\n#endif\n\"\n} }\n"
                "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n";
    text += "}\nFallback Off\n}\n";
    return text;
}

void EffectTest::RunDelayedCalls()
{
    m_Calls->Update(kRunDynamicFrameRate);
}

void EffectTest::ExpectOffWithOneWarningWithoutHDR(MonoBehaviour& native)
{
    GfxCaps& caps = GetGfxCaps();
    // A copy of the whole struct, because caps refers to the device-wide one. It is put back
    // straight after the frames, so later tests see the real capabilities.
    const GfxCaps saved = caps;
    caps.supportsRenderTextureFormat[kRTFormatARGBHalf] = false;
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kCallback);
    // The second frame shows that the warning isn't repeated once the effect is off.
    Render(2);
    caps = saved;
    EXPECT_FALSE(native.GetEnabled());
    EXPECT_EQ(log.Count("not supported on the current platform"), 1u) << log.ConsoleText();
}

// Returns only the last frame's picture, and an empty vector for zero frames. The loop itself
// doesn't advance the TimeManager.
std::vector<uint8_t> EffectTest::Render(int frames)
{
    std::vector<uint8_t> picture;
    for (int i = 0; i < frames; ++i)
    {
        // The player's order: delayed calls (Start) before the cameras.
        m_Calls->Update(kRunDynamicFrameRate);
        // Renderers added or changed since the last frame enter the scene here, before the cameras
        // draw it.
        Renderer::ProcessPendingSceneRegistrations(true);
        GetGfxDevice().BeginFrame();
        GetCameraManager().RenderCameras();
        picture = target->Present();
    }
    return picture;
}

void EffectTest::ExpectMatchesGolden(const std::string& name)
{
    const std::vector<uint8_t> picture = Render(2);
    // The qualifier is needed: the plain name would find this member instead of the free function.
    // The size passed is the fixed 160 x 240, so the stage must not have been given another one.
    camera_test::ExpectMatchesGolden(picture, kWidth, kHeight, name);
}

// Needs a live texture, as neither pointer is checked. A 16 x 16 one gives 1024 bytes. Afterwards
// no texture is active and the viewport keeps this texture's size.
std::vector<uint8_t> EffectTest::ReadBack(VeltoEngine::RenderTexture* managed)
{
    auto* texture = dynamic_instanceid_cast<RenderTexture>(Object::IDToPointer(managed->m_InstanceID));
    RenderTexture::SetActive(texture);
    std::vector<uint8_t> pixels(size_t(texture->GetWidth()) * texture->GetHeight() * 4);
    GetGfxDevice().SetViewport(RectInt(0, 0, texture->GetWidth(), texture->GetHeight()));
    GetGfxDevice().ReadbackImage(0, 0, texture->GetWidth(), texture->GetHeight(), pixels.data());
    RenderTexture::SetActive(nullptr);
    return pixels;
}

size_t EffectTest::TemporariesInUse() const
{
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    return pool != nullptr ? pool->handedOut.size() : 0;
}

EffectTest::FrameCost EffectTest::MeasureFrame()
{
    // Drops the count gathered before the measurement, so the second call below covers just these
    // three frames.
    TakeImageFilterTemporariesKept();
    // Start and first-use work such as making materials falls into these frames, so the measured
    // one shows the steady cost.
    Render(2);
    const size_t before = TemporariesInUse();
    const int64_t bytes = ambrel::GetTotalAllocatedBytes();
    Render(1);
    const int64_t allocated = ambrel::GetTotalAllocatedBytes() - bytes;
    // The subtraction is signed because a frame may also hand back older temporaries: 2 before and
    // 1 after gives -1.
    return FrameCost{allocated, TakeImageFilterTemporariesKept(), long(TemporariesInUse()) - long(before)};
}
} // namespace effecttest
