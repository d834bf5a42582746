#pragma once
// The stage of every image-effect test: a GLES device on the real driver
// (skipped without one), the scripting world (engine API, the game support
// assembly and the tests' own "Assembly - EffectTests.dll"), and one small
// colourful scene seen by an orthographic camera: coloured sprite squares
// with hard edges, a grey ramp, a small white spot, and two opaque cubes at
// different depths (the only objects in the depth texture). A test adds its effect to the
// camera (shader fields from the data builder's effect table), renders and
// reads the picture back, compares it with its golden picture
// (tests/managed/game-support/image-effects/golden/<name>.png, written only
// by scripts/update-effect-golden), and checks what the frame left in the
// temporary pool and how much it allocated on the managed heap.
//
//   class MyEffect : public effecttest::EffectTest {};
//   TEST_F(MyEffect, Looks) {
//       auto& fx = AddEffect<ImageEffects::SepiaToneEffect>();
//       ExpectMatchesGolden("effect_sepia");
//   }
#include "Runtime/Mono/MonoBehaviour.h"
#include "managed/engine-api/Graphics.h"
#include "managed/engine-api/Materials.h"
#include "tests/camera/CameraGLESSupport.h"
#include "tools/databuild/ImageEffectContent.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class Camera;
class DelayedCallManager;
class Object;
class ScriptMapper;
class Shader;
class TimeManager;

namespace effecttest
{
constexpr int kWidth = 160;
constexpr int kHeight = 240;
constexpr const char* kTestAssembly = "Assembly - EffectTests.dll";
constexpr const char* kTestNamespace = "EffectTests";

// Where the scene puts things, in pixels from the bottom left.
struct SceneLayout
{
    // The white spot's centre and a pixel of the red square, inside each.
    static constexpr int kSpotX = 112, kSpotY = 180;
    static constexpr int kRedX = 50, kRedY = 150;
    // Inside the two opaque cubes (the only depth the scene writes), the
    // first nearer the camera than the second.
    static constexpr int kNearCubeX = 34, kNearCubeY = 62;
    static constexpr int kFarCubeX = 130, kFarCubeY = 62;
    // A pixel of the background, away from everything.
    static constexpr int kBackgroundX = 8, kBackgroundY = 232;
};

class EffectTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The back buffer's size (the benchmark's stage is larger); the scene
    // keeps its layout in proportion.
    virtual int StageWidth() const { return kWidth; }
    virtual int StageHeight() const { return kHeight; }
    // Whether the stage's device has compute (ES 3.1) rather than ES 3.0.
    virtual bool StageHasCompute() const { return false; }

    // A script component of the managed class on the camera's game object,
    // its shader fields filled from the rows (the data builder's table
    // unless given). Null (with a test failure) when it was not added.
    MonoBehaviour*
    AddEffect(const char* nameSpace, const char* className,
              const std::vector<databuild::ImageEffectShaderRow>& rows = databuild::ImageEffectShaderRows());
    template <typename T>
    T* AddEffect(const std::vector<databuild::ImageEffectShaderRow>& rows = databuild::ImageEffectShaderRows())
    {
        const ambrel::Class* klass = VeltoEngine::ManagedClassOf<T>();
        MonoBehaviour* behaviour = AddEffect(klass->nameSpace.c_str(), klass->name.c_str(), rows);
        return behaviour != nullptr ? reinterpret_cast<T*>(behaviour->GetInstance()) : nullptr;
    }
    // A shader of the data builder's text of that file, or of the text
    // itself (destroyed with the scene); its managed wrapper.
    VeltoEngine::Shader* LoadShader(const char* shaderFile);
    VeltoEngine::Shader* ShaderFromText(const std::string& text);
    // An image shader text of one pass per fragment (a GLSL ES 3.00 body
    // writing out_Color from v_TexCoord and _MainTex), each with its blend
    // line ("" for none); uniforms are declared before the fragment stage.
    struct PassText
    {
        std::string fragment;
        std::string blend = "";
    };
    // Textures besides _MainTex are bound in order after it and declared as
    // highp sampler2D.
    static std::string ImageShaderText(const std::vector<PassText>& passes, const std::string& uniforms = "",
                                       const std::vector<std::string>& textures = {});

    // Runs the frame's delayed calls (Start) and renders every camera, the
    // given number of times; the last picture, bottom row first (RGBA).
    std::vector<uint8_t> Render(int frames = 1);
    // Only the frame's delayed calls (Start), as a frame runs them before
    // its scripts' updates move anything.
    void RunDelayedCalls();
    // The pixels of a render texture, bottom row first (RGBA).
    static std::vector<uint8_t> ReadBack(VeltoEngine::RenderTexture* texture);
    Color32 At(const std::vector<uint8_t>& picture, int x, int y) const { return target->At(picture, x, y); }
    // Renders two frames and compares the second with the golden picture.
    void ExpectMatchesGolden(const std::string& name);
    // Renders two frames on a device without HDR render textures: the effect
    // switches itself off with one warning.
    void ExpectOffWithOneWarningWithoutHDR(MonoBehaviour& native);

    // Temporaries the pool has handed out and not taken back.
    size_t TemporariesInUse() const;
    // Renders two frames to warm up, then one more: the managed bytes the
    // last one allocated and the temporaries it left handed out, and the
    // temporaries that effects' OnRenderImage took and still held when they
    // returned, over all three frames.
    struct FrameCost
    {
        int64_t managedBytes;
        size_t temporariesKept;
        long temporariesLeft;
    };
    FrameCost MeasureFrame();

    Camera& GetCamera() const { return *m_Camera; }
    // The stage's scene, for a test that adds objects to it (destroyed with it).
    camera_test::SceneObjects& Scene() const { return *m_Scene; }
    Velto::GameObject& CameraObject() const;

    std::unique_ptr<camera_test::GLESTarget> target;

private:
    void BuildScene();
    std::unique_ptr<camera_test::SceneObjects> m_Scene;
    Camera* m_Camera = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    Object* m_SavedMapper = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Shader*> m_EngineShaders;
};
} // namespace effecttest
