/*
 * Builds a small lit scene as live objects through a SampleBuilder and returns the content that
 * the builder was given. Other cameras and lights are disabled first, then the shared shader,
 * texture and meshes are made, then the camera, the lights and the shapes that use those assets.
 * One layer ties the sample together: it is the sole culling bit of the camera and the lights, and
 * the builder gets the same number.
 */
#include "tools/databuild/LightingContent.h"

#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "core/math/Quaternion.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/Texture2D.h"
#include "tools/databuild/CameraContent.h"
#include "tools/databuild/ShaderContent.h"

#include <cmath>

namespace databuild
{
namespace
{
// Angles are written in degrees and multiplied by this before QuaternionFromEuler; 45 becomes
// about 0.785.
constexpr float kDegrees = 3.14159265f / 180.0f;

struct Builder : SampleBuilder
{
    // Sets what all three lights share. Range, spot angle and shadows depend on the type, so the
    // caller sets them on the returned reference.
    Light& MakeLight(const char* name, int type, const Vector3f& position, const Vector3f& euler,
                     const ColorRGBA& color, float intensity)
    {
        Velto::GameObject& go = CreateGameObject(name, "Transform", "Light", nullptr);
        go.GetTransform().SetPosition(position);
        go.GetTransform().SetRotation(QuaternionFromEuler(euler * kDegrees));
        Light& light = *static_cast<Light*>(go.FindComponentExact(kClassLight));
        light.SetType(type);
        light.SetColor(color);
        light.SetIntensity(intensity);
        light.SetCullingMask(1u << LightingContentLayout::kLayer);
        Root(go);
        return light;
    }
};

// A UV sphere of radius 0.5.
Mesh* MakeSphere()
{
    constexpr int kRings = 16, kSegments = 24;
    std::vector<Vector3f> positions, normals;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;
    // Both loops include their upper bound: 17 rings of 25 vertices, 425 in all. The last column
    // repeats the positions of the first but has u = 1 instead of 0; without it the texture would
    // run backwards across the last segment.
    for (int r = 0; r <= kRings; ++r)
    {
        const float theta = float(r) / kRings * 3.14159265f;
        for (int s = 0; s <= kSegments; ++s)
        {
            const float phi = float(s) / kSegments * 2.0f * 3.14159265f;
            // n has unit length, so it serves as the normal and, halved, as the position. At r = 0
            // all 25 vertices meet at the top pole.
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            positions.push_back(n * 0.5f);
            normals.push_back(n);
            uvs.push_back(float(s) / kSegments);
            uvs.push_back(float(r) / kRings);
        }
    }
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s)
        {
            // b lies one ring below a, and the stride has to count the seam column: r = 1, s = 2
            // gives a = 27 and b = 52. The order a, a + 1, b makes the cross product of the edges
            // point outward.
            const uint32_t a = uint32_t(r * (kSegments + 1) + s), b = a + kSegments + 1;
            indices.insert(indices.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    Mesh* mesh = NewObject<Mesh>();
    mesh->Reset();
    mesh->SetName("Lighting Sample Sphere");
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetUv(0, uvs.data(), positions.size(), 2);
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, 0);
    return mesh;
}

} // namespace

LightingContent AddLightingContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount,
                                   int renderingPath)
{
    LightingContent content;
    // Comes before anything is disabled or created, so a negative path leaves the scene untouched.
    if (renderingPath < 0)
        return content;
    // Both calls have to run before the sample's own camera and lights exist, or those would be
    // switched off too.
    DisableOtherBehaviours(kClassCamera);
    DisableOtherBehaviours(kClassLight);
    // The inner braces fill the SampleBuilder base; Builder adds no data of its own.
    Builder b{{writer, pathID, objectCount, content, LightingContentLayout::kLayer}};
    Shader* standard = b.MakeShader("Standard", FindBuiltinShaderSource("Standard.shader"));
    Texture2D* white = b.Asset(MakeContentWhiteTexture("Lighting Sample White"));
    Mesh* cube = b.Asset(MakeContentCube("Lighting Sample Cube"));
    Mesh* sphere = b.Asset(MakeSphere());

    Velto::GameObject& cameraObject = CreateGameObject("Lighting Camera", "Transform", "Camera", nullptr);
    cameraObject.GetTransform().SetPosition(Vector3f(0.0f, 3.2f, -8.5f));
    // Pitched down 18 degrees from a height of 3.2, the view axis meets y = 0 about 9.85 units
    // ahead, at z = 1.35, close to the ground's centre at z = 1.5.
    cameraObject.GetTransform().SetRotation(QuaternionFromEuler(Vector3f(18.0f * kDegrees, 0.0f, 0.0f)));
    Camera& camera = *static_cast<Camera*>(cameraObject.FindComponentExact(kClassCamera));
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.12f, 0.14f, 0.2f, 1.0f));
    camera.SetCullingMask(1u << LightingContentLayout::kLayer);
    camera.SetDepth(12.0f);
    camera.SetFieldOfView(50.0f);
    camera.SetFar(60.0f);
    camera.SetRenderingPath(renderingPath);
    b.Root(cameraObject);

    Light& sun = b.MakeLight("Lighting Sun", kLightDirectional, Vector3f(0, 6, 0), Vector3f(45.0f, 70.0f, 0.0f),
                             ColorRGBA(1.0f, 0.95f, 0.85f, 1.0f), 0.7f);
    // Changed on a copy and set back, so the settings not named here keep their values.
    ShadowSettings shadows = sun.GetShadowSettings();
    shadows.m_Type = kShadowsHard;
    shadows.m_Strength = 0.8f;
    sun.SetShadowSettings(shadows);
    Light& point = b.MakeLight("Lighting Point", kLightPoint, Vector3f(2.2f, 1.3f, -0.8f), Vector3f(0, 0, 0),
                               ColorRGBA(1.0f, 0.55f, 0.2f, 1.0f), 1.6f);
    // Reaches the centres of the sphere (about 2.0 away), the pillar (3.5) and, just barely, the
    // red box (4.35).
    point.SetRange(4.5f);
    Light& spot = b.MakeLight("Lighting Spot", kLightSpot, Vector3f(-2.4f, 4.2f, -1.2f), Vector3f(65.0f, 20.0f, 0.0f),
                              ColorRGBA(0.35f, 0.6f, 1.0f, 1.0f), 1.8f);
    // The axis, pitched 65 degrees from a height of 4.2, meets the ground after about 4.6 units
    // beside the red box, well within this range.
    spot.SetRange(9.0f);
    spot.SetSpotAngle(45.0f);

    struct Shape
    {
        Mesh* mesh;
        Vector3f position, scale, euler;
        ColorRGBA color;
        const char* name;
    };
    // Heights are chosen so that everything rests on y = 0: the ground's top is -0.1 + 0.2 / 2,
    // and the sphere's radius of 0.5 * 1.4 equals its height of 0.7. The number of entries has to
    // agree with LightingContentLayout::kMeshes.
    const Shape shapes[] = {
        {cube, Vector3f(0.0f, -0.1f, 1.5f), Vector3f(10.0f, 0.2f, 10.0f), Vector3f(0, 0, 0),
         ColorRGBA(0.75f, 0.75f, 0.72f, 1), "Lighting Ground"},
        {cube, Vector3f(-1.6f, 0.6f, 1.2f), Vector3f(1.2f, 1.2f, 1.2f), Vector3f(0, 25.0f, 0),
         ColorRGBA(0.9f, 0.3f, 0.25f, 1), "Lighting Red Box"},
        {cube, Vector3f(1.4f, 1.0f, 2.6f), Vector3f(0.9f, 2.0f, 0.9f), Vector3f(0, -15.0f, 0),
         ColorRGBA(0.3f, 0.5f, 0.9f, 1), "Lighting Blue Pillar"},
        {sphere, Vector3f(0.3f, 0.7f, -0.4f), Vector3f(1.4f, 1.4f, 1.4f), Vector3f(0, 0, 0),
         ColorRGBA(0.85f, 0.85f, 0.85f, 1), "Lighting Sphere"},
    };
    for (const Shape& s : shapes)
    {
        Velto::GameObject& go = CreateGameObject(s.name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        go.GetTransform().SetPosition(s.position);
        go.GetTransform().SetRotation(QuaternionFromEuler(s.euler * kDegrees));
        go.GetTransform().SetLocalScale(s.scale);
        static_cast<MeshFilter*>(go.FindComponentExact(kClassMeshFilter))->SetSharedMesh(s.mesh->GetInstanceID());
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(go.FindComponentExact(kClassMeshRenderer));
        renderer.SetMaterialCount(1);
        // One material for each shape, because the colours differ; the shader and the white
        // texture are shared.
        renderer.SetMaterial(b.MakeMaterial(standard, s.name, s.color, white)->GetInstanceID(), 0);
        b.Root(go);
    }
    return content;
}
} // namespace databuild
