/*
 * Draws the debug texture of a selected GI renderer over a finished camera image and can step the
 * selection through the scene mapping's renderers on a timer. DrawForCamera drives it: it advances
 * the cycle, resolves the selected object, renews the texture when its version hash changed, then
 * draws the bounds with the camera's matrices and the overlay in a unit square whose place on
 * screen comes from the viewport. The overlay replaces the device's transforms, so it saves them
 * first and puts them back last. Selection, texture and timer live in one process-wide instance
 * between Create and Destroy.
 */
#include "Runtime/GI/Enlighten/GIDebugVisualization.h"

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/MetaPassRendering.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "core/math/ColorSpace.h"
#include "core/math/Matrix4x4.h"
#include "core/threads/TimeBase.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/MeshDrawing.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/textures/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace
{
// Null before Create and after Destroy. Get dereferences it unchecked, so callers ask Exists
// first.
GIDebugVisualization* gVisualization = nullptr;

const ColorRGBA kOverlayColour(125 / 255.0f, 176 / 255.0f, 250 / 255.0f, 95 / 255.0f);
const ColorRGBA kScaledBorderColour(1, 1, 1, 1);
const ColorRGBA kBorderColour(242 / 255.0f, 184 / 255.0f, 68 / 255.0f, 1);

// Made on first use and kept for the process; null while their shader is
// not loaded (an overlay drawn before the game's data would otherwise stay
// without it).
Material* DebugMaterial(Material*& material, const char* shaderName)
{
    if (material != nullptr)
        return material;
    // A missing script mapper counts like a missing shader: the slot stays null and the next call
    // looks again.
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader != nullptr)
        material = Material::CreateMaterial(shader, 61);
    return material;
}
Material* TextureUVMaterial()
{
    // Each wrapper owns its static slot and hands it over by reference, so DebugMaterial can fill
    // it once for later calls.
    static Material* material = nullptr;
    return DebugMaterial(material, "Hidden/GIDebug/TextureUV");
}
Material* UV1sAsPositionsMaterial()
{
    static Material* material = nullptr;
    return DebugMaterial(material, "Hidden/GIDebug/UV1sAsPositions");
}
Material* ColorMaterial()
{
    static Material* material = nullptr;
    return DebugMaterial(material, "Unlit/Color");
}
int Name(const char* name)
{
    return FastPropertyName::IndexForName(name);
}

struct DeviceTransformState
{
    RectInt viewport;
    Matrix4x4f world, view, projection;
};
// The braces fill the struct by position, so this order has to follow the member order: viewport,
// world, view, projection.
DeviceTransformState SaveDeviceTransformState(GfxDevice& device)
{
    return {device.GetViewport(), device.GetWorldMatrix(), device.GetViewMatrix(), device.GetProjectionMatrix()};
}
void RestoreDeviceTransformState(GfxDevice& device, const DeviceTransformState& state)
{
    device.SetViewport(state.viewport);
    device.SetWorldMatrix(state.world);
    device.SetViewMatrix(state.view);
    device.SetProjectionMatrix(state.projection);
}

// Writes one scale (x, y) and offset (z, w) into both lightmap vectors, so a shader gets the same
// mapping whichever of the two it reads. A name the builtin table does not know is skipped.
void SetLightmapSTVectors(GfxDevice& device, const Vector4f& st)
{
    for (const char* name : {"velto_LightmapST", "velto_DynamicLightmapST"})
    {
        int index = -1;
        if (FindBuiltinVector(name, &index) && index >= 0)
            device.GetBuiltinParamValues().vectors[index] = {st.x, st.y, st.z, st.w};
    }
}

// False when the shader is not loaded or the pass cannot be set. Callers must then not draw, since
// the device would still hold whatever material came before.
bool SetupColorMaterial(const ColorRGBA& colour)
{
    Material* material = ColorMaterial();
    if (material == nullptr)
        return false;
    material->SetColor(Name("_Color"), colour);
    return material->SetPass(0, GetSharedPassContext()) != nullptr;
}

// The type picks the shader's decoding and UV source. Type 3, for example, gets decode (5, 1, 0,
// 0), _StaticUV1 0 and a linear conversion only in a gamma project; type 5 gets the same decode
// but _StaticUV1 1 and no conversion; type 6 keeps the default decode with _StaticUV1 1. False
// means nothing may be drawn, as with the colour material.
bool SetupTextureUVMaterial(GfxDevice& device, Texture2D& texture, int type, const Vector4f& st)
{
    Material* material = TextureUVMaterial();
    if (material == nullptr)
        return false;
    const bool gamma = GetActiveColorSpace() == kGammaColorSpace;
    ColorRGBA decode(-1, 1, 0, 0);
    float toLinear = 0.0f;
    if (type == 2 || type == 3)
    {
        decode = ColorRGBA(type == 2 ? 97.0f : 5.0f, 1, 0, 0);
        toLinear = gamma ? 1.0f : 0.0f;
    }
    else if (type == 5)
        decode = ColorRGBA(5, 1, 0, 0);
    material->SetTexture(Name("_MainTex"), &texture);
    material->SetFloat(Name("_StaticUV1"), type == 5 || type == 6 ? 1.0f : 0.0f);
    material->SetColor(Name("_Decode_HDR"), decode);
    material->SetFloat(Name("_ConvertToLinearSpace"), toLinear);
    SetLightmapSTVectors(device, st);
    return material->SetPass(0, GetSharedPassContext()) != nullptr;
}

// Positions and texture coordinates are the same 0 to 1 values. With the overlay's orthographic
// projection the quad fills the current viewport, so callers place it by setting the viewport
// alone.
void DrawUnitQuad(GfxDevice& device)
{
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    // The corners run around the edge; a quad given in crossing order would fold over itself.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners)
    {
        device.ImmediateTexCoordAll(c[0], c[1], 0);
        device.ImmediateVertex(c[0], c[1], 0);
    }
    device.ImmediateEnd();
}

// Relies on the caller's state: the viewport is still the texture rectangle and the matrices still
// map the unit square, so the renderer's UVs land on the texels they sample.
void DrawLightmapUVWireframe(GfxDevice& device, MeshRenderer& renderer)
{
    const EnlightenSceneMapping* mapping = GetEnlightenSceneMappingForGI();
    const EnlightenRendererInformation* info = mapping != nullptr ? mapping->FindRenderer(renderer.GetInstanceID())
                                                                  : nullptr;
    Material* material = UV1sAsPositionsMaterial();
    Mesh* mesh = renderer.GetCachedMesh();
    // A renderer whose scene left the mapping has no scale and offset.
    if (info == nullptr || material == nullptr || mesh == nullptr)
        return;
    material->SetColor(Name("_Color"), kOverlayColour);
    material->SetFloat(Name("_StaticUV1"), 0.0f);
    // Replaces the identity mapping the texture quad used with the renderer's own place in the
    // realtime lightmap.
    SetLightmapSTVectors(device, GetRealtimeLightmapST(*info));
    const VertexChannelBindings* channels = material->SetPass(0, GetSharedPassContext());
    // Leaves before wireframe is switched on, so that mode cannot leak into later draws.
    if (channels == nullptr)
        return;
    device.SetWireframe(true);
    // One draw for each material slot; GetSubsetIndex turns the slot into the mesh's subset.
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
        DrawMeshSubset(*channels, *mesh, uint32_t(renderer.GetSubsetIndex(i)), nullptr);
    device.SetWireframe(false);
}

// Centre and extents are in world space, so the world matrix becomes identity while the camera's
// view and projection stay in use.
void DrawBoundsWireBox(GfxDevice& device, const Vector3f& centre, const Vector3f& extents)
{
    const Matrix4x4f world = device.GetWorldMatrix();
    device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::IdentityTag{}));
    if (SetupColorMaterial(kOverlayColour))
    {
        // One percent larger, so that the lines do not coincide with the faces of a box-shaped
        // mesh: an extent of 2 becomes 2.02.
        const Vector3f e = extents + extents * 0.01f;
        const Vector3f lo = centre - e, hi = centre + e;
        auto line = [&](float x0, float y0, float z0, float x1, float y1, float z1) {
            device.ImmediateVertex(x0, y0, z0);
            device.ImmediateVertex(x1, y1, z1);
        };
        device.ImmediateBegin(kPrimitiveLines, nullptr);
        // Four edges at the bottom and four at the top; the four calls after the loop add the
        // uprights, twelve edges in all.
        for (float y : {lo.y, hi.y})
        {
            line(lo.x, y, lo.z, hi.x, y, lo.z);
            line(hi.x, y, lo.z, hi.x, y, hi.z);
            line(hi.x, y, hi.z, lo.x, y, hi.z);
            line(lo.x, y, hi.z, lo.x, y, lo.z);
        }
        line(lo.x, lo.y, lo.z, lo.x, hi.y, lo.z);
        line(hi.x, lo.y, lo.z, hi.x, hi.y, lo.z);
        line(hi.x, lo.y, hi.z, hi.x, hi.y, hi.z);
        line(lo.x, lo.y, hi.z, lo.x, hi.y, hi.z);
        device.ImmediateEnd();
    }
    // Outside the branch, so the matrix comes back even when the colour material is missing.
    device.SetWorldMatrix(world);
}

// The border is a filled quad one pixel larger on each side, drawn first; the texture then covers
// all of it but the rim. A scale of 0 or less shows the texture at its own size with the other
// border colour and without the wireframe.
void DrawGIDebugOverlay(Texture2D& texture, MeshRenderer* renderer, int type, float scale, int screenWidth,
                        int screenHeight)
{
    GfxDevice& device = GetGfxDevice();
    const DeviceTransformState saved = SaveDeviceTransformState(device);
    const GIDebugOverlayRects rects = ComputeGIDebugOverlayRects(texture.GetDataWidth(), texture.GetDataHeight(),
                                                                 screenWidth, screenHeight, scale);
    Matrix4x4f projection;
    // The 1, 0 pair after 0, 1 flips y against x, so the unit square fills the viewport with y
    // reversed.
    projection.MakeOrthographic(0, 1, 1, 0, -1, 1);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f(Matrix4x4f::IdentityTag{}));
    device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::IdentityTag{}));
    if (SetupColorMaterial(scale > 0 ? kScaledBorderColour : kBorderColour))
    {
        device.SetViewport(rects.border);
        DrawUnitQuad(device);
        if (SetupTextureUVMaterial(device, texture, type, Vector4f(1, 1, 0, 0)))
        {
            device.SetViewport(rects.texture);
            DrawUnitQuad(device);
            if (renderer != nullptr && scale > 0)
                DrawLightmapUVWireframe(device, *renderer);
        }
    }
    // Runs whichever setups failed, since the matrices were already replaced above.
    RestoreDeviceTransformState(device, saved);
}
} // namespace

// With a positive scale the texture is fitted into the screen less 10 pixels, keeping its aspect.
// A 512 x 256 texture on 1920 x 1080 at scale 1 gives a = 1910, b = 1070 and aspect 0.5; the
// height is min(955, 1070) = 955 and the width 1910. A 512 x 512 one is limited by height instead
// and becomes 1070 x 1070.
GIDebugOverlayRects ComputeGIDebugOverlayRects(int textureWidth, int textureHeight, int screenWidth,
                                               int screenHeight, float scale)
{
    int drawW = textureWidth, drawH = textureHeight;
    // The width test guards the division that yields the aspect.
    if (scale > 0 && textureWidth > 0)
    {
        const float a = float(int((float(screenWidth) - 10.0f + 0.5f) * scale));
        const float b = float(int((float(screenHeight) - 10.0f + 0.5f) * scale));
        const float aspect = float(textureHeight) / float(textureWidth);
        drawH = int(std::min(float(int(a * aspect)), b));
        drawW = int(float(drawH) / aspect);
    }
    return {RectInt(5, 5, drawW, drawH), RectInt(4, 4, drawW + 2, drawH + 2)};
}

bool GIDebugVisualization::Exists()
{
    return gVisualization != nullptr;
}

GIDebugVisualization& GIDebugVisualization::Get()
{
    return *gVisualization;
}

void GIDebugVisualization::Create()
{
    // A second call keeps the existing instance with its selection.
    if (gVisualization == nullptr)
        gVisualization = new GIDebugVisualization();
}

void GIDebugVisualization::Destroy()
{
    delete gVisualization;
    gVisualization = nullptr;
}

void GIDebugVisualization::DrawForCamera(int screenWidth, int screenHeight)
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (!IsWorldPlaying() || manager == nullptr)
        return;
    // Seconds on the monotonic clock, the unit of m_CycleInterval and m_NextSwitchTime.
    const double now = double(TicksToNanoseconds(GetMonotonicTicks())) * 1e-9;
    if (m_CyclingEnabled && !m_CyclingPaused && now > m_NextSwitchTime)
    {
        // Counted from now rather than from the missed deadline, so a long gap leads to one step
        // and not a burst. At 10.5 s with an interval of 2 the next switch comes after 12.5 s.
        m_NextSwitchTime = now + m_CycleInterval;
        SelectNext(1);
    }
    // Resolved from the ID on every draw, so an object destroyed meanwhile ends the drawing
    // instead of leaving a stale pointer.
    Object* object = Object::IDToPointer(m_SelectedObject);
    if (object == nullptr)
        return;
    // Comes after the cycling step, because that step may have changed the system hash the texture
    // is made from.
    RefreshTexture();
    if (m_Texture == nullptr)
        return;
    // The filter mode is stored on the texture itself, so it is swapped only for this draw and
    // restored below.
    const int filter = m_Texture->GetFilterMode();
    m_Texture->SetFilterMode(m_FilterMode);
    // A selected object that is no mesh renderer still shows its texture, only without box and
    // wireframe.
    MeshRenderer* renderer = FindMeshRendererForGI(m_SelectedObject);
    if (renderer != nullptr)
    {
        AABB bounds;
        renderer->GetWorldAABB(bounds);
        DrawBoundsWireBox(GetGfxDevice(), bounds.m_Center, bounds.m_Extent);
    }
    DrawGIDebugOverlay(*m_Texture, renderer, m_TextureType, 1.0f, screenWidth, screenHeight);
    m_Texture->SetFilterMode(filter);
}

// Wraps in both directions. With 5 renderers, index 4 and step 1 give 5, then 0; index 0 and step
// -7 give -2, then 3. The remainder keeps the step below n in size, so one correction is enough
// for an index in range.
void GIDebugVisualization::SelectNext(int step)
{
    const EnlightenSceneMapping* mapping = GetEnlightenSceneMappingForGI();
    const int n = mapping != nullptr ? int(mapping->GetRenderers().size()) : 0;
    if (n <= 0)
        return;
    int index = step % n + m_CurrentIndex;
    if (index >= n)
        index -= n;
    if (index < 0)
        index += n;
    // Needed when the mapping shrank since the last call: index 9 with 3 renderers and step 1
    // gives 10, then 7, and is held at 2.
    index = std::clamp(index, 0, n - 1);
    m_CurrentIndex = index;
    const EnlightenRendererInformation& info = mapping->GetRenderers()[size_t(index)];
    // The index has moved even if this renderer is gone; the old selection stays, and the next
    // step goes on past the gap.
    if (Object::IDToPointer(info.renderer) != nullptr)
    {
        m_SelectedObject = info.renderer;
        // Set together with the selection, since RefreshTexture looks up the texture by this hash.
        m_SystemHash = mapping->GetInputSystemHashOfRenderer(info.renderer);
    }
}

// The version depends on the system hash and the texture type, so a change of either, or of the
// manager's version for them, replaces the texture. An equal version costs only the lookup.
void GIDebugVisualization::RefreshTexture()
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (manager == nullptr)
        return;
    const Hash128 version = manager->GetGIDebugTextureVersion(m_SystemHash, m_TextureType);
    if (version == m_TextureVersion)
        return;
    m_TextureVersion = Hash128();
    // The visualization owns the texture it was given by CreateGIDebugTexture and destroys it
    // before taking a new one; the old pointer is dead until the assignment below.
    if (m_Texture != nullptr)
        DestroySingleObject(m_Texture);
    m_Texture = manager->CreateGIDebugTexture(m_SystemHash, m_TextureType);
    m_TextureVersion = version;
}
