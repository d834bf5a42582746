/*
 * Lays fog over the camera's rendered image, by distance, by height or by both. For each image,
 * OnRenderImage first makes sure the effect can run, then has SetFogProperties load the material
 * with the camera's frustum, the height settings and the scene's own fog settings, and last has
 * DrawFrustumQuad draw one full-screen quad with the pass for the enabled fogs. The order matters,
 * as both later steps use fogMaterial without testing it. The quad's vertices and the corner
 * matrix share one numbering, so the two must change together.
 */
#include "managed/game-support/image-effects/GlobalFog.h"

#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Screen.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/OwnedMaterials.h"

#include <algorithm>
#include <cmath>

namespace ImageEffects
{
using VeltoEngine::Camera;
using VeltoEngine::Color;
using VeltoEngine::GL;
using VeltoEngine::Matrix4x4;
using VeltoEngine::Vector3;
using VeltoEngine::Vector4;

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
// 1 / sqrt(ln 2) and 1 / ln 2: exponential fog as powers of two.
constexpr float kExp2Factor = 1.2011224f;
constexpr float kExpFactor = 1.442695f;

Vector3 Add(Vector3 a, Vector3 b)
{
    return Vector3::op_Addition(a, b);
}
Vector3 Sub(Vector3 a, Vector3 b)
{
    return Vector3::op_Subtraction(a, b);
}
Vector3 Scale(Vector3 v, float f)
{
    return Vector3{v.x * f, v.y * f, v.z * f};
}
// A zero w: the row holds a direction from the camera, not a point.
Vector4 Row(Vector3 v)
{
    return Vector4{v.x, v.y, v.z, 0.0f};
}
} // namespace

// Both kinds of fog start enabled, so a fresh component draws with pass 0.
void GlobalFogEffect::Ctor()
{
    CameraImageEffect::Ctor();
    applyDistanceFog = true;
    skipFarDepth = true;
    radialFogDistance = false;
    applyHeightFog = true;
    fogTopY = 1.0f;
    heightFogDensity = 2.0f;
    fogStartOffset = 0.0f;
}

// Only the material goes; fogShader stays set, so PrepareResources can ask for a material again.
void GlobalFogEffect::OnDisable()
{
    DestroyOwnedMaterials({&fogMaterial});
}

bool GlobalFogEffect::PrepareResources()
{
    CheckDeviceSupport(true);
    fogMaterial = MaterialForShader(fogShader, fogMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

// Needs a Camera on the same object and fogMaterial already set. Everything is read anew on each
// call, so a moved camera or changed scene fog shows in the next image.
void GlobalFogEffect::SetFogProperties()
{
    Ref<Camera> camera = GetComponent<Camera>();
    VeltoEngine::Transform* transform = camera->get_transform();
    const float nearClip = camera->get_nearClipPlane();
    const float farClip = camera->get_farClipPlane();
    // Half the view's height at distance 1. With a 60 degree field of view t is about 0.577, so a
    // near plane at 0.3 reaches about 0.173 up from its centre.
    const float t = std::tan(camera->get_fieldOfView() * 0.5f * kDegreesToRadians);
    const Vector3 toRight = Scale(transform->get_right(), nearClip * t * camera->get_aspect());
    const Vector3 toTop = Scale(transform->get_up(), nearClip * t);
    const Vector3 toNear = Scale(transform->get_forward(), nearClip);

    Vector3 topLeft = Add(Sub(toNear, toRight), toTop);
    // Length of the ray to a far plane corner: a near corner 0.5 away with planes at 0.3 and 300
    // gives 500. It must be taken before topLeft is normalized, and serves all four corners
    // because the frustum is symmetric.
    const float scale = topLeft.get_magnitude() * farClip / nearClip;
    topLeft = Scale(topLeft.get_normalized(), scale);
    const Vector3 topRight = Scale(Add(Add(toNear, toRight), toTop).get_normalized(), scale);
    const Vector3 bottomRight = Scale(Sub(Add(toNear, toRight), toTop).get_normalized(), scale);
    const Vector3 bottomLeft = Scale(Sub(Sub(toNear, toRight), toTop).get_normalized(), scale);

    Matrix4x4 corners = Matrix4x4::get_identity();
    // Clockwise from the top left; DrawFrustumQuad names these rows by number.
    corners.SetRow(0, Row(topLeft));
    corners.SetRow(1, Row(topRight));
    corners.SetRow(2, Row(bottomRight));
    corners.SetRow(3, Row(bottomLeft));

    const Vector3 p = transform->get_position();
    const float diff = p.y - fogTopY;
    // 1 when the camera is level with the fog's top or under it: at height 5 with fogTopY 1, diff
    // is 4 and this is 0.
    const float below = diff <= 0.0f ? 1.0f : 0.0f;
    fogMaterial->SetMatrix(EffectProperties::FrustumCorners(), corners);
    fogMaterial->SetColor(EffectProperties::CameraPosition(), Color{p.x, p.y, p.z, 0.0f});
    fogMaterial->SetColor(EffectProperties::HeightParams(), Color{fogTopY, diff, below, heightFogDensity * 0.5f});
    // A negative fogStartOffset counts as 0, so fog is never pulled towards the camera.
    fogMaterial->SetColor(EffectProperties::DistanceParams(),
                          Color{-std::max(fogStartOffset, 0.0f), skipFarDepth ? 1.0f : 2.0f, 0.0f, 0.0f});

    const VeltoEngine::FogMode mode = VeltoEngine::RenderSettings::get_fogMode();
    const float density = VeltoEngine::RenderSettings::get_fogDensity();
    const float start = VeltoEngine::RenderSettings::get_fogStartDistance();
    const float end = VeltoEngine::RenderSettings::get_fogEndDistance();
    const bool linear = mode == VeltoEngine::FogMode::Linear;
    const float d = linear ? end - start : 0.0f;
    // Equal start and end distances, or a mode that isn't linear, give 0 here instead of a
    // division by zero.
    const float inv = std::fabs(d) > 0.0001f ? 1.0f / d : 0.0f;
    // The last two numbers make a line in distance z, z * third + fourth. For start 10 and end 110
    // they are -0.01 and 1.1, which gives 1 at the start and 0 at the end.
    fogMaterial->SetColor(EffectProperties::SceneFogParams(), Color{density * kExp2Factor, density * kExpFactor,
                                                                    linear ? -inv : 0.0f, linear ? end * inv : 0.0f});
    fogMaterial->SetColor(EffectProperties::SceneFogMode(),
                          Color{static_cast<float>(mode), radialFogDistance ? 1.0f : 0.0f, 0.0f, 0.0f});
}

void GlobalFogEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    // Without this return, both fogs off would fall through to pass 2 and draw height fog.
    if (!applyDistanceFog && !applyHeightFog)
    {
        VeltoEngine::Graphics::Blit(source, destination);
        return;
    }
    SetFogProperties();
    // Pass 0 draws both fogs, 1 distance only, 2 height only.
    const int32_t pass = applyDistanceFog && applyHeightFog ? 0 : applyDistanceFog ? 1 : 2;
    DrawFrustumQuad(source, destination, fogMaterial, pass);
}

void GlobalFogEffect::DrawFrustumQuad(RenderTexture* source, RenderTexture* destination, Material* material,
                                      int32_t pass)
{
    RenderTexture::set_active(destination);
    material->set_mainTexture(source);
    GL::PushMatrix();
    GL::LoadOrtho();
    material->SetPass(pass);
    GL::Begin(GL::QUADS);
    GL::MultiTexCoord2(0, 0.0f, 0.0f);
    // The z is no depth but the corner's row in the frustum matrix: 3 bottom left, 2 bottom right,
    // 1 top right, 0 top left.
    GL::Vertex3(0.0f, 0.0f, 3.0f);
    GL::MultiTexCoord2(0, 1.0f, 0.0f);
    GL::Vertex3(1.0f, 0.0f, 2.0f);
    GL::MultiTexCoord2(0, 1.0f, 1.0f);
    GL::Vertex3(1.0f, 1.0f, 1.0f);
    GL::MultiTexCoord2(0, 0.0f, 1.0f);
    GL::Vertex3(0.0f, 1.0f, 0.0f);
    GL::End();
    GL::PopMatrix();
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectsGlobalFog)
{
    using namespace ambrel;
    using namespace ImageEffects;
    // fogMaterial is kept out of serialization because PrepareResources derives it from fogShader.
    // An attribute line belongs to the field or method registered just before it, so the two must
    // stay together.
    DefineClass<GlobalFogEffect>(kGameSupportAssembly, kImageEffectsNamespace, "GlobalFogEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Rendering/Global Fog"
        .Field("applyDistanceFog", &GlobalFogEffect::applyDistanceFog)
        .FieldAttribute("VeltoEngine", "Tooltip") // "Apply distance-based fog?"
        .Field("skipFarDepth", &GlobalFogEffect::skipFarDepth)
        .FieldAttribute("VeltoEngine",
                        "Tooltip") // "Exclude far plane pixels from distance-based fog? (Skybox or clear color)"
        .Field("radialFogDistance", &GlobalFogEffect::radialFogDistance)
        .FieldAttribute("VeltoEngine", "Tooltip") // "Distance fog is based on radial distance from camera when checked"
        .Field("applyHeightFog", &GlobalFogEffect::applyHeightFog)
        .FieldAttribute("VeltoEngine", "Tooltip") // "Apply height-based fog?"
        .Field("fogTopY", &GlobalFogEffect::fogTopY)
        .FieldAttribute("VeltoEngine", "Tooltip") // "Fog top Y coordinate"
        .Field("heightFogDensity", &GlobalFogEffect::heightFogDensity)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0.001 to 10
        .Field("fogStartOffset", &GlobalFogEffect::fogStartOffset)
        .FieldAttribute("VeltoEngine", "Tooltip") // "Push fog away from the camera by this amount"
        .Field("fogShader", &GlobalFogEffect::fogShader)
        .Field("fogMaterial", &GlobalFogEffect::fogMaterial, kFieldPrivate | kFieldNotSerialized)
        .Method<&GlobalFogEffect::Ctor>(".ctor")
        .Method<&GlobalFogEffect::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual)
        .Method<&GlobalFogEffect::OnRenderImage>("OnRenderImage")
        .MethodAttribute("VeltoEngine", "ImageEffectOpaque")
        .Method<&GlobalFogEffect::DrawFrustumQuad>("DrawFrustumQuad");
}
