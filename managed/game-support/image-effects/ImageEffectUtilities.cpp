/*
 * Draws over a render texture, either by a blit with prepared material properties or by
 * immediate-mode quads. The quad routines share one pattern: make destination active, push the
 * matrices, load a projection, then for each pass call SetPass and emit quads between Begin and
 * End, and pop the matrices at the end. EmitQuad fixes the corner order and texture coordinates
 * for all of them. They do not restore the previously active render texture, so destination stays
 * active afterwards.
 */
#include "managed/game-support/image-effects/ImageEffectUtilities.h"

#include "managed/engine-api/Application.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include <cmath>

namespace ImageEffects
{
using VeltoEngine::GL;
using VeltoEngine::Graphics;
using VeltoEngine::Matrix4x4;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

namespace
{
// Pi / 180. Angles and fields of view arrive in degrees, while the shader's angle property and the
// C++ trigonometry take radians.
constexpr float kDegToRad = 0.017453292f;

// Hands its argument back so that it can wrap the first use in a method; later uses there go
// without a test. It compares the plain pointer only, so it does not detect a destroyed object.
Material* Checked(Material* material)
{
    if (material == nullptr)
        ambrel::RaiseNullReference();
    return material;
}

RenderTexture* Checked(RenderTexture* texture)
{
    if (texture == nullptr)
        ambrel::RaiseNullReference();
    return texture;
}

// One quad: uv (0,1) (1,1) (1,0) (0,0) at (x1,y1) (x2,y1) (x2,y2) (x1,y2).
void EmitQuad(float x1, float x2, float y1, float y2, float z)
{
    // The texture coordinate is current state that the next Vertex3 picks up, so each one precedes
    // its vertex. v runs against y: 1 at y1 and 0 at y2.
    GL::TexCoord2(0.0f, 1.0f);
    GL::Vertex3(x1, y1, z);
    GL::TexCoord2(1.0f, 1.0f);
    GL::Vertex3(x2, y1, z);
    GL::TexCoord2(1.0f, 0.0f);
    GL::Vertex3(x2, y2, z);
    GL::TexCoord2(0.0f, 0.0f);
    GL::Vertex3(x1, y2, z);
}
} // namespace

// LoadOrtho maps the destination to 0..1 in both directions, so the strips are given as fractions
// of its size.
void DrawEdgeStrips(RenderTexture* destination, Material* material)
{
    RenderTexture::set_active(destination);
    GL::PushMatrix();
    GL::LoadOrtho();
    const int32_t passes = Checked(material)->get_passCount();
    for (int32_t i = 0; i < passes; ++i)
    {
        material->SetPass(i);
        // One texel as a fraction of the size: at 256 by 128, w is 0.00390625 and h is 0.0078125,
        // and the right strip runs from 0.99609375 to 1. The side strips and the y strips overlap
        // in the four corners, so a blending pass affects those texels twice.
        const float w = 1.0f / static_cast<float>(RenderTexture::Internal_GetWidth(Checked(destination)));
        const float h = 1.0f / static_cast<float>(RenderTexture::Internal_GetHeight(destination));
        GL::Begin(GL::QUADS);
        EmitQuad(0.0f, w, 0.0f, 1.0f, 0.1f);
        EmitQuad(1.0f - w, 1.0f, 0.0f, 1.0f, 0.1f);
        EmitQuad(0.0f, 1.0f, 0.0f, h, 0.1f);
        EmitQuad(0.0f, 1.0f, 1.0f - h, 1.0f, 0.1f);
        GL::End();
    }
    GL::PopMatrix();
}

// ---- ImageEffectStatics ---------------------------------------------------------------------
void ImageEffectStatics::RenderDistortion(Material* material, RenderTexture* source, RenderTexture* destination,
                                          float angle, Vector2 center, Vector2 radius)
{
    Vector2 texel;
    // Read before anything is set, because the sign of texel.y decides about both the centre and
    // the angle. For a negative one, centre (0.3, 0.2) with 30 degrees becomes (0.3, 0.8) with
    // -30. Both are by-value parameters, so the caller's values stay as they are.
    Checked(source)->INTERNAL_get_texelSize(texel);
    // A texture stored upside down turns the other way round a mirrored centre.
    if (texel.y < 0.0f)
    {
        center.y = 1.0f - center.y;
        angle = -angle;
    }
    // A pure rotation about z: no translation and unit scale. Moving to and from the centre is not
    // part of the matrix; the centre goes to the shader separately.
    const Matrix4x4 matrix =
        Matrix4x4::TRS(Vector3{0.0f, 0.0f, 0.0f}, Quaternion::Euler(0.0f, 0.0f, angle), Vector3{1.0f, 1.0f, 1.0f});
    Checked(material)->SetMatrix(EffectProperties::RotationMatrix(), matrix);
    // Two vectors share one property: the centre in the first two components, the radius in the
    // last two.
    material->SetColor(EffectProperties::CenterRadius(), VeltoEngine::Color{center.x, center.y, radius.x, radius.y});
    // The matrix took degrees, this property takes radians: 90 becomes about 1.5708.
    material->SetFloat(EffectProperties::Angle(), angle * kDegToRad);
    Graphics::Blit(source, destination, material);
}

void ImageEffectStatics::CopyBlit(RenderTexture* source, RenderTexture* destination)
{
    Graphics::Blit(source, destination);
}

void ImageEffectStatics::MaterialBlit(Material* material, RenderTexture* source, RenderTexture* destination)
{
    Graphics::Blit(source, destination, material);
}

// ---- ImageEffectDrawHelper ------------------------------------------------------------------
void ImageEffectDrawHelper::OnRenderImage(RenderTexture*, RenderTexture*)
{
    // The managed string is created on the first call and then reused, while the log line is
    // written on each call.
    static ambrel::String* const text = ambrel::NewString("ImageEffectDrawHelper draws nothing by itself.");
    VeltoEngine::Debug::Log(text);
}

// Draws a quad that exactly fills the view of camera at the given distance. With the identity
// loaded and the camera's own projection, its vertices are camera-space positions.
void ImageEffectDrawHelper::DrawCameraFacingQuad(float distance, RenderTexture* source, RenderTexture* destination,
                                                 Material* material, VeltoEngine::Camera* camera)
{
    RenderTexture::set_active(destination);
    Checked(material)->SetTexture(EffectProperties::MainTex(), source);
    GL::PushMatrix();
    GL::LoadIdentity();
    if (camera == nullptr)
        ambrel::RaiseNullReference();
    Matrix4x4 projection;
    camera->INTERNAL_get_projectionMatrix(projection);
    GL::INTERNAL_CALL_LoadProjectionMatrix(projection);
    // Half the vertical field of view gives the half height tan(half) * d, written here as 1 / cot
    // * d, and the aspect ratio widens it to the half width. For 60 degrees, aspect 1.5 and
    // distance 10, cot is about 1.732, y about 5.77 and x about 8.66.
    const float half = camera->get_fieldOfView() * 0.5f * kDegToRad;
    const float cot = std::cos(half) / std::sin(half);
    const float aspect = camera->get_aspect();
    const float d = distance;
    const float x = aspect / cot * d;
    const float y = 1.0f / cot * d;
    const int32_t passes = material->get_passCount();
    for (int32_t i = 0; i < passes; ++i)
    {
        material->SetPass(i);
        GL::Begin(GL::QUADS);
        // Camera space looks along negative z, so the quad in front of the camera lies at -d.
        EmitQuad(-x, x, -y, y, -d);
        GL::End();
    }
    GL::PopMatrix();
}

// Coordinates are fractions of the destination: x1 = 0, x2 = 1, y1 = 0, y2 = 1 covers it all. The
// quad is drawn once for each pass of the material, with source as its main texture.
void ImageEffectDrawHelper::DrawQuad(float x1, float x2, float y1, float y2, RenderTexture* source,
                                     RenderTexture* destination, Material* material)
{
    RenderTexture::set_active(destination);
    Checked(material)->SetTexture(EffectProperties::MainTex(), source);
    GL::PushMatrix();
    GL::LoadOrtho();
    const int32_t passes = material->get_passCount();
    for (int32_t i = 0; i < passes; ++i)
    {
        material->SetPass(i);
        GL::Begin(GL::QUADS);
        EmitQuad(x1, x2, y1, y2, 0.1f);
        GL::End();
    }
    GL::PopMatrix();
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectUtilities)
{
    using namespace ambrel;
    using ImageEffects::ImageEffectDrawHelper;
    using ImageEffects::ImageEffectStatics;
    using ImageEffects::kImageEffectsNamespace;
    // MethodAttribute applies to the method registered just before it, so each ObsoleteAttribute
    // has to stay directly behind its blit forwarder.
    DefineClass<ImageEffectStatics>(kGameSupportAssembly, kImageEffectsNamespace, "ImageEffectStatics")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Attribute("VeltoEngine", "AddComponentMenu", {""})
        .Method<&ImageEffectStatics::RenderDistortion>("RenderDistortion")
        .Method<&ImageEffectStatics::CopyBlit>("CopyBlit")
        .MethodAttribute("System", "ObsoleteAttribute", {"Use Graphics.Blit(source,dest) instead"})
        .Method<&ImageEffectStatics::MaterialBlit>("MaterialBlit")
        .MethodAttribute("System", "ObsoleteAttribute", {"Use Graphics.Blit(source, destination, material) instead"});
    DefineClass<ImageEffectDrawHelper>(kGameSupportAssembly, kImageEffectsNamespace, "ImageEffectDrawHelper")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Method<&ImageEffectDrawHelper::DrawCameraFacingQuad>("DrawCameraFacingQuad")
        .Method<&ImageEffectDrawHelper::DrawEdgeStrips>("DrawEdgeStrips")
        .Method<&ImageEffectDrawHelper::DrawQuad>("DrawQuad");
    // Names the component type behind the RequireComponent attribute, so that the helper is added
    // together with a camera.
    VeltoEngine::AddRequiredComponents(kImageEffectsNamespace, "ImageEffectDrawHelper", {{"VeltoEngine", "Camera"}});
}
