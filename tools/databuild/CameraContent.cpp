/*
 * Builds a small scene in code and hands it to a SampleBuilder: a camera with a gradient sky, a
 * directional light, tinted cubes and overlapping translucent sprites. Shared shaders, textures
 * and the cube mesh are made first, because the materials and renderers refer to them. Each game
 * object is fully set up before it goes to the builder as a root. Camera and light are both masked
 * to the sample's layer, so the objects have to be on that layer to be seen and lit.
 */
#include "tools/databuild/CameraContent.h"

#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/Skybox.h"
#include "core/math/Quaternion.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"
#include "tools/databuild/ShaderContent.h"

#include <cmath>

namespace databuild
{
namespace
{
// A sky from the ground colour below the horizon to the sky colour above,
// drawn over the generated sphere.
const char kGradientSkybox[] = R"SKY(Shader "Skybox/Gradient" {
    Properties {
        _SkyColor ("Sky", Color) = (0.25, 0.45, 0.85, 1)
        _HorizonColor ("Horizon", Color) = (0.9, 0.85, 0.7, 1)
        _GroundColor ("Ground", Color) = (0.3, 0.27, 0.25, 1)
    }
    SubShader {
        Tags { "Queue" = "Background" "RenderType" = "Background" }
        Cull Off
        ZWrite Off
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Vector 0 [_SkyColor]
                    Vector 1 [_HorizonColor]
                    Vector 2 [_GroundColor]
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 v_Direction;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Direction = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _SkyColor;
uniform lowp vec4 _HorizonColor;
uniform lowp vec4 _GroundColor;
in highp vec3 v_Direction;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    highp float y = normalize(v_Direction).y;
    lowp vec4 c = y >= 0.0 ? mix(_HorizonColor, _SkyColor, sqrt(y)) : mix(_HorizonColor, _GroundColor, sqrt(-y));
    out_Color = vec4(c.rgb, 1.0);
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
}
)SKY";

// The angles in this code are written in degrees and multiplied by this for QuaternionFromEuler:
// 10 degrees become about 0.175.
constexpr float kDegrees = 3.14159265f / 180.0f;

// A round spot: opaque in the middle, fading out at the rim.
Texture2D* MakeSpotTexture()
{
    constexpr int kSize = 32;
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    texture->SetName("Camera Sample Spot");
    texture->InitTexture(kSize, kSize, kTexFormatRGBA32);
    std::vector<Color32> pixels(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            // Measures from pixel centres, scaled to -1 to 1, so the spot is symmetric: column 0
            // gives -0.96875 and column 31 gives 0.96875.
            const float dx = (float(x) + 0.5f) / kSize * 2 - 1, dy = (float(y) + 0.5f) / kSize * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Full alpha up to radius 0.6, then a straight fall to 0 at radius 1, so radius 0.8
            // gives about half. The corners lie near 1.37 and stay fully transparent.
            const float a = r < 0.6f ? 1.0f : (r < 1.0f ? (1.0f - r) / 0.4f : 0.0f);
            // The colour stays white even where alpha is 0, so filtering at the rim brings in no
            // dark fringe and the renderer's colour can tint the spot freely.
            pixels[size_t(y) * kSize + x] = Color32(255, 255, 255, uint8_t(a * 255.0f + 0.5f));
        }
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    texture->Apply(false, false);
    return texture;
}
} // namespace

CameraContent AddCameraContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount, bool enabled)
{
    CameraContent content;
    if (!enabled)
        return content;
    // The sample's picture is its camera's and its light's alone.
    DisableOtherBehaviours(kClassCamera);
    // Both calls run before the sample's own camera and light exist, so those two cannot be
    // switched off with the rest.
    DisableOtherBehaviours(kClassLight);
    SampleBuilder b{writer, pathID, objectCount, content, CameraContentLayout::kLayer};
    Shader* standard = b.MakeShader("Standard", FindBuiltinShaderSource("Standard.shader"));
    Shader* sprites = b.MakeShader("Sprites/Default", FindBuiltinShaderSource("Sprites-Default.shader"));
    // The shader blends by the square root of the direction's height, so the colour changes
    // fastest near the horizon: at y = 0.25 it is already half way from horizon to sky colour.
    Shader* sky = b.MakeShader("Skybox/Gradient", kGradientSkybox);
    Texture2D* spot = b.Asset(MakeSpotTexture());
    // The albedo of the cubes.
    Texture2D* white = b.Asset(MakeContentWhiteTexture("Camera Sample White"));
    Mesh* cube = b.Asset(MakeContentCube("Camera Sample Cube"));

    // The null ends the list of component names. The lookups further down are dereferenced without
    // a check, so a component that is fetched there has to be named here.
    Velto::GameObject& cameraObject = CreateGameObject("Sample Camera", "Transform", "Camera", "Skybox", nullptr);
    cameraObject.GetTransform().SetPosition(Vector3f(0.0f, 2.0f, -11.0f));
    cameraObject.GetTransform().SetRotation(QuaternionFromEuler(Vector3f(10.0f * kDegrees, 0.0f, 0.0f)));
    Camera& camera = *static_cast<Camera*>(cameraObject.FindComponentExact(kClassCamera));
    camera.SetClearFlags(kClearSkybox);
    // One bit per layer: layer 8 gives the mask 256, which leaves out objects on all other layers.
    camera.SetCullingMask(1u << CameraContentLayout::kLayer);
    camera.SetDepth(10.0f);
    camera.SetFieldOfView(50.0f);
    camera.SetRenderingPath(kRenderPathForward);
    Skybox& skybox = *static_cast<Skybox*>(cameraObject.FindComponentExact(kClassSkybox));
    Material* skyMaterial = b.MakeMaterial(sky, "Camera Sample Sky", ColorRGBA(1, 1, 1, 1), nullptr);
    // These material values take the place of the defaults in the shader's Properties block. Both
    // hold the same numbers now, so a change to the defaults alone would not show.
    skyMaterial->SetColor(FastPropertyName::IndexForName("_SkyColor"), ColorRGBA(0.25f, 0.45f, 0.85f, 1));
    skyMaterial->SetColor(FastPropertyName::IndexForName("_HorizonColor"), ColorRGBA(0.9f, 0.85f, 0.7f, 1));
    skyMaterial->SetColor(FastPropertyName::IndexForName("_GroundColor"), ColorRGBA(0.3f, 0.27f, 0.25f, 1));
    skybox.SetMaterial(skyMaterial->GetInstanceID());
    b.Root(cameraObject);

    Velto::GameObject& sun = CreateGameObject("Sample Sun", "Transform", "Light", nullptr);
    // Only the rotation is set, because a directional light shines the same way wherever it
    // stands.
    sun.GetTransform().SetRotation(QuaternionFromEuler(Vector3f(50.0f * kDegrees, -30.0f * kDegrees, 0.0f)));
    Light& light = *static_cast<Light*>(sun.FindComponentExact(kClassLight));
    light.SetType(kLightDirectional);
    light.SetColor(ColorRGBA(1.0f, 0.95f, 0.85f, 1.0f));
    light.SetIntensity(1.0f);
    light.SetCullingMask(1u << CameraContentLayout::kLayer);
    b.Root(sun);

    struct CubeSpot
    {
        Vector3f position, scale, euler;
        ColorRGBA color;
        const char* name;
    };
    // With a cube mesh one unit wide, the floor's top is at -0.6 + 0.1 = -0.5. The red cube's
    // underside is at 0.25 - 0.75 and the pillar's at 0.5 - 1.0, both -0.5 too, so they rest on
    // the floor. Changing a height or a y scale means adjusting the other. Angles are in degrees.
    const CubeSpot cubes[] = {
        {Vector3f(0.0f, -0.6f, 3.0f), Vector3f(8.0f, 0.2f, 8.0f), Vector3f(0, 0, 0), ColorRGBA(0.5f, 0.55f, 0.5f, 1),
         "Sample Floor"},
        {Vector3f(-1.3f, 0.25f, 1.0f), Vector3f(1.5f, 1.5f, 1.5f), Vector3f(0, 30.0f, 0), ColorRGBA(0.9f, 0.2f, 0.15f, 1),
         "Sample Red Cube"},
        {Vector3f(1.4f, 0.5f, 3.0f), Vector3f(1.0f, 2.0f, 1.0f), Vector3f(0, -20.0f, 0), ColorRGBA(0.2f, 0.4f, 0.9f, 1),
         "Sample Blue Pillar"},
    };
    for (const CubeSpot& c : cubes)
    {
        Velto::GameObject& go = CreateGameObject(c.name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        go.GetTransform().SetPosition(c.position);
        go.GetTransform().SetRotation(QuaternionFromEuler(c.euler * kDegrees));
        go.GetTransform().SetLocalScale(c.scale);
        static_cast<MeshFilter*>(go.FindComponentExact(kClassMeshFilter))->SetSharedMesh(cube->GetInstanceID());
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(go.FindComponentExact(kClassMeshRenderer));
        // Makes slot 0 exist before the next line fills it.
        renderer.SetMaterialCount(1);
        // The tint is part of the material, so each cube needs one of its own, while the mesh and
        // the white texture are shared.
        renderer.SetMaterial(b.MakeMaterial(standard, c.name, c.color, white)->GetInstanceID(), 0);
        b.Root(go);
    }

    struct SpriteSpot
    {
        Vector3f position;
        float scale;
        ColorRGBA color;
        int order;
    };
    // Listed from back to front: the camera stands at z = -11, so z = -2 is nearest and has the
    // highest order. Blended sprites need the farther ones drawn first.
    const SpriteSpot spots[] = {
        {Vector3f(-0.6f, 2.6f, -1.0f), 1.2f, ColorRGBA(1.0f, 0.85f, 0.2f, 0.9f), 0},
        {Vector3f(0.4f, 3.0f, -1.5f), 1.0f, ColorRGBA(0.3f, 1.0f, 0.5f, 0.7f), 1},
        {Vector3f(1.1f, 2.3f, -2.0f), 0.8f, ColorRGBA(1.0f, 0.4f, 0.9f, 0.6f), 2},
    };
    Material* spriteMaterial = b.MakeMaterial(sprites, "Camera Sample Sprite", ColorRGBA(1, 1, 1, 1), nullptr);
    // The bound comes from the layout, not from the array, so spots must hold at least kSprites
    // entries.
    for (int i = 0; i < CameraContentLayout::kSprites; ++i)
    {
        const SpriteSpot& s = spots[i];
        Sprite* sprite = NewObject<Sprite>();
        sprite->Reset();
        sprite->SetName("Camera Sample Spot Sprite");
        // The rectangle covers the whole spot texture and has to follow kSize in MakeSpotTexture.
        sprite->Initialize(spot, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 32.0f, 0, kSpriteMeshFullRect,
                           Vector4f(0, 0, 0, 0));
        b.Asset(sprite);
        Velto::GameObject& go = CreateGameObject("Sample Sprite", "Transform", "SpriteRenderer", nullptr);
        go.GetTransform().SetPosition(s.position);
        go.GetTransform().SetLocalScale(Vector3f(s.scale, s.scale, s.scale));
        SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(go.FindComponentExact(kClassSpriteRenderer));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(spriteMaterial->GetInstanceID(), 0);
        // The colour is set on the renderer, which lets all the sprites share one material. Its
        // alpha, 0.9 down to 0.6, makes the overlaps show through.
        renderer.SetColor(s.color);
        renderer.SetSortingOrder(int16_t(s.order));
        renderer.SetSprite(sprite->GetInstanceID());
        b.Root(go);
    }
    return content;
}
} // namespace databuild
