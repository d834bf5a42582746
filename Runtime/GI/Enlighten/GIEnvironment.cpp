/*
 * Prepares the solver's inputs from the lighting and render settings: a light mode mask, a falloff
 * table, change hashes and the ambient cube. FillEnvironmentCube chooses between a captured
 * skybox, a three-colour gradient and a flat colour. The first two pass through
 * CopyFaceToEnvironment, which turns ARGB pixels into linear floats and applies the intensity,
 * while the flat colour is written straight to the buffer. The capture draws through the graphics
 * device into a temporary target, so it can fail where the other two cannot.
 */
#include "Runtime/GI/Enlighten/GIEnvironment.h"

#include "Runtime/GI/Enlighten/GIInputHashing.h"

#include "Runtime/GI/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "core/base/Service.h"
#include "core/math/ColorSpace.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Quaternion.h"
#include "core/utility/HashFunctions.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/BuiltinTextures.h"

#include <cstring>
#include <vector>

GISettings GetCurrentGISettings()
{
    return GetGISettings();
}

// CollectGILights skips a light with a mode bit outside this mask: 7 admits modes made of the
// three lowest bits, 4 admits modes 0 and 4, and 0 only mode 0.
int GetLightModeMask(const GISettings& gi)
{
    if (!gi.m_EnableBakedLightmaps)
        return 7;
    return gi.m_EnableRealtimeLightmaps ? 4 : 0;
}

void BuildLightFalloffTable(float table[16])
{
    // Descending distances, so the table runs from far to near. LightAttenuation is given their
    // squares.
    static const float kDistances[13] = {0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f,
                                         0.2857143f,  0.25f,       0.21821789f, 0.18898223f, 0.1611646f,
                                         0.13363062f, 0.10482848f, 0.07142857f};
    // The ends are fixed instead of sampled: entries 0 and 1 are dark, entry 15 is full strength,
    // and the 13 samples fill 2 to 14.
    table[0] = 0.0f;
    table[1] = 0.0f;
    for (int i = 0; i < 13; ++i)
        table[2 + i] = LightAttenuation(kDistances[i] * kDistances[i]);
    table[15] = 1.0f;
}

Hash128 GetAmbientEnvironmentHash(const RenderSettings& settings)
{
    return ComputeEnvironmentHash(settings);
}

Hash128 GetEnvironmentHash(const GISettings& gi, const RenderSettings* render)
{
    // With baked lightmaps on, only mode 0 together with realtime lightmaps follows the ambient
    // settings. Otherwise the result is the constant zero hash, so ambient edits do not look like
    // a change.
    const bool realtimeEnvironment = gi.m_EnvironmentLightingMode == 0 && gi.m_EnableRealtimeLightmaps;
    if ((realtimeEnvironment || !gi.m_EnableBakedLightmaps) && render != nullptr)
        return GetAmbientEnvironmentHash(*render);
    return Hash128();
}

void CopyFaceToEnvironment(const EnvironmentFaceTarget& target, const ImageReference& image, int face)
{
    const int format = image.GetFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatARGBFloat)
        return;
    const int r = target.resolution;
    // The intensity is converted once as a gamma value and then multiplies colours that are
    // already linear.
    const float m = GammaToLinearSpace(target.intensity);
    // Float captures are already linear when the project renders linear.
    const bool convert = format == kTexFormatARGB32 || GetActiveColorSpace() != kLinearColorSpace;
    // Faces lie one after another, four floats per texel: at resolution 8, face 2 starts at float
    // 2 * 8 * 8 * 4 = 512.
    float* out = target.buffer + size_t(face) * r * r * 4;
    // Bounded by both sizes, so a smaller image leaves the remaining texels as they were.
    for (int y = 0; y < r && y < image.GetHeight(); ++y)
    {
        const uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < r && x < image.GetWidth(); ++x)
        {
            // Alpha comes first in both layouts and is skipped: one byte in ARGB32, four bytes in
            // the float format.
            float c[3];
            if (format == kTexFormatARGB32)
                for (int i = 0; i < 3; ++i)
                    c[i] = row[x * 4 + 1 + i] * 0.003921569f;
            else
                std::memcpy(c, row + x * 16 + 4, sizeof(c));
            float* texel = out + (size_t(y) * r + x) * 4;
            for (int i = 0; i < 3; ++i)
                texel[i] = (convert ? GammaToLinearSpace(c[i]) : c[i]) * m;
            texel[3] = 1.0f;
        }
    }
}

namespace
{
// Goes through 8-bit pixels, so the colour is rounded to 256 steps before the conversion to
// linear.
void FillFace(const EnvironmentFaceTarget& target, int face, const ColorRGBA& colour)
{
    const int r = target.resolution;
    const Color32 c = ColorRGBAToColor32(colour);
    std::vector<uint8_t> pixels(size_t(r) * r * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        // Byte order A, R, G, B, as CopyFaceToEnvironment reads it.
        pixels[i] = c.a;
        pixels[i + 1] = c.r;
        pixels[i + 2] = c.g;
        pixels[i + 3] = c.b;
    }
    CopyFaceToEnvironment(target, ImageReference(r, r, r * 4, kTexFormatARGB32, pixels.data()), face);
}

// Rows (right, up, back) of each face's view matrix.
const float kFaceViews[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};

// Writes into the device's shared builtin values. The w of 0 marks a direction rather than a
// position, and the black colour keeps the light's direction available without adding any light.
void SetMainLightForSkybox(GfxDevice& device, const Vector3f& direction)
{
    int position = -1, colour = -1;
    if (FindBuiltinVector("_WorldSpaceLightPos0", &position))
        device.GetBuiltinParamValues().vectors[position] = {direction.x, direction.y, direction.z, 0.0f};
    if (FindBuiltinVector("_LightColor0", &colour))
        device.GetBuiltinParamValues().vectors[colour] = {0, 0, 0, 0};
}

bool CaptureSkybox(const RenderSettings& settings, Material& skybox, int r, float* buffer)
{
    const GISkyboxDrawer* drawer = Service<const GISkyboxDrawer>::Get();
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    GfxDevice* device = PeekGfxDevice();
    if (drawer == nullptr || pool == nullptr || device == nullptr)
        return false;
    // Begins a frame only when none is open. Each exit from here on must end that frame, and must
    // leave a caller's frame alone.
    const bool began = !device->IsInsideFrame();
    if (began)
        device->BeginFrame();
    if (!device->IsValidState())
    {
        if (began)
            device->EndFrame();
        return false;
    }
    RenderTexture* target = pool->GetTemporary(r, r, 0, 0, 0, 0, 1);
    if (target == nullptr)
    {
        if (began)
            device->EndFrame();
        return false;
    }
    RenderTexture* previous = GetActiveRenderTexture();
    RenderTexture::SetActive(target);
    // This flag belongs to the whole device, so the old value is kept and put back after the last
    // face.
    const bool invert = device->GetInvertProjectionMatrix();
    device->SetInvertProjectionMatrix(!invert);
    Matrix4x4f projection;
    // A square 90 degree view covers exactly one cube face, so the six views meet without gaps.
    projection.MakePerspective(90.0f, 1.0f, 0.1f, 10.0f);
    device->SetProjectionMatrix(projection);
    // The skybox shader's main light: no colour, the sun's forward axis.
    Vector3f sunDirection(0, 0, -1);
    if (Light* sun = settings.GetSunLight())
        sunDirection = RotateVectorByQuat(sun->GetGameObject().GetTransform().GetRotation(), Vector3f(0, 0, -1));
    SetMainLightForSkybox(*device, sunDirection);
    std::vector<uint8_t> rgba(size_t(r) * r * 4), argb(rgba.size());
    const EnvironmentFaceTarget face{buffer, r, settings.GetAmbientIntensity()};
    // A skybox with six passes has one per side, in another order than the cube's faces: face 0
    // uses pass 2 and face 5 pass 1. With any other pass count the whole skybox is drawn for each
    // face.
    static const int kSixPassOrder[6] = {2, 3, 4, 5, 0, 1};
    for (int f = 0; f < 6; ++f)
    {
        Matrix4x4f view(Matrix4x4f::IdentityTag{});
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                view.Get(row, col) = kFaceViews[f][row][col];
        device->SetViewMatrix(view);
        device->SetWorldMatrix(Matrix4x4f(Matrix4x4f::IdentityTag{}));
        const float clear[4] = {0, 0, 0, 0};
        device->Clear(kGfxClearAll, clear, 1.0f, 0);
        drawer->draw(&skybox, skybox.GetPassCount() == 6 ? kSixPassOrder[f] : -1);
        device->ReadbackImage(0, 0, r, r, rgba.data());
        // The readback is R, G, B, A; the face copy expects A, R, G, B.
        for (size_t i = 0; i < rgba.size(); i += 4)
        {
            argb[i] = rgba[i + 3];
            argb[i + 1] = rgba[i];
            argb[i + 2] = rgba[i + 1];
            argb[i + 3] = rgba[i + 2];
        }
        CopyFaceToEnvironment(face, ImageReference(r, r, r * 4, kTexFormatARGB32, argb.data()), f);
    }
    device->SetInvertProjectionMatrix(invert);
    // The target must stop being the active one before it returns to the pool.
    RenderTexture::SetActive(previous);
    pool->ReleaseTemporary(target);
    if (began)
        device->EndFrame();
    return true;
}
} // namespace

bool FillEnvironmentCube(const RenderSettings& settings, int r, float* buffer)
{
    if (buffer == nullptr)
        return false;
    const int mode = settings.GetAmbientMode();
    Material* skybox = mode == kAmbientSkybox ? settings.GetSkyboxMaterial() : nullptr;
    if (skybox != nullptr)
        return CaptureSkybox(settings, *skybox, r, buffer);
    if (mode == kAmbientTrilight)
    {
        // Intensity 1 converts to a factor of 1, so the three colours are not scaled again here.
        const EnvironmentFaceTarget target{buffer, r, 1.0f};
        const ColorRGBA sky = settings.GetAmbientSkyColor();
        const ColorRGBA equator = settings.GetAmbientEquatorColorScaled();
        const ColorRGBA ground = settings.GetAmbientGroundColorScaled();
        // Face 2 looks up and gets the sky, face 3 looks down and gets the ground; the four sides
        // get the equator.
        for (int f = 0; f < 6; ++f)
            FillFace(target, f, f == 2 ? sky : f == 3 ? ground : equator);
        return true;
    }
    // Flat colour (a skybox mode without a skybox counts as flat).
    const ColorRGBA c = settings.GetAmbientSkyColor();
    // Computed once and copied to each texel, 384 of them at resolution 8. Alpha is copied
    // unconverted, and there is no 8-bit rounding as in the gradient.
    const float linear[4] = {GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a};
    for (int i = 0; i < 6 * r * r; ++i)
        std::memcpy(buffer + size_t(i) * 4, linear, sizeof(linear));
    return true;
}
