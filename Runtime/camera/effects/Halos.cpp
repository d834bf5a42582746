/*
 * Keeps the list of live halos and draws those a camera sees as one triangle strip of view-space
 * discs. Callers work by handle: AddHalo appends a default record, UpdateHalo overwrites it and
 * DeleteHalo takes it out. RenderRenderable writes vertices into a dynamic chunk sized for the
 * worst case, releases it with the count really used, then draws it under identity matrices. The
 * manager and the halo material are globals, and DestroyHaloManager lets go of both.
 */
#include "Runtime/camera/effects/Halos.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/effects/EffectsDrawing.h"
#include "core/math/ColorSpace.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/MeshVertexFormat.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"

#include <algorithm>
#include <cmath>

namespace
{
HaloManager* gHaloManager = nullptr;
EffectMaterial gHaloMaterial("Hidden/Internal-Halo");
LazyVertexFormat gHaloFormat{kEffectVertexChannels, nullptr};

uint8_t ToLinearByte(uint8_t c)
{
    const float linear = GammaToLinearSpace(float(c) / 255.0f);
    return NormalizedFloatToByte(linear);
}

// Near fade: k = 1 at one size in front of the camera, 256 at two sizes.
Color32 FadedColor(Color32 color, float z, float size, bool linear)
{
    // RenderRenderable has already dropped halos nearer than one size, so k stays within 1 to 256
    // and no product outgrows a byte. At z = -1.5 * size, k = floor(382.5 - 254.5) + 1 = 129, and
    // a channel of 200 becomes 200 * 129 / 256 = 100.
    if (z > -2.0f * size)
    {
        const int k = int(std::floor(-255.0f * z / size - 254.5f)) + 1;
        color.r = uint8_t((int(color.r) * k) / 256);
        color.g = uint8_t((int(color.g) * k) / 256);
        color.b = uint8_t((int(color.b) * k) / 256);
        color.a = uint8_t((int(color.a) * k) / 256);
    }
    // The fade comes first, so it scales the gamma values; alpha is faded but not converted.
    if (linear)
    {
        color.r = ToLinearByte(color.r);
        color.g = ToLinearByte(color.g);
        color.b = ToLinearByte(color.b);
    }
    return color;
}

EffectVertex* Emit(EffectVertex* out, float x, float y, float z, uint32_t color, float u, float v)
{
    *out = EffectVertex{x, y, z, color, u, v};
    return out + 1;
}
} // namespace

int32_t HaloManager::AddHalo()
{
    // Records are only appended, so handles rise along the list and the last is the highest: one
    // more than it cannot match a live record.
    const int32_t handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(HaloRecord{Vector3f(0, 0, 0), Color32(0, 0, 0, 255), 1.0f, handle, 1});
    return handle;
}

void HaloManager::UpdateHalo(int32_t handle, Color32 color, int32_t layers, const Vector3f& position, float size)
{
    for (HaloRecord& h : m_Halos)
        if (h.handle == handle)
        {
            h.color = color;
            h.layers = layers;
            h.position = position;
            h.size = size;
            return;
        }
}

void HaloManager::DeleteHalo(int32_t handle)
{
    m_Halos.erase(std::remove_if(m_Halos.begin(), m_Halos.end(), [&](const HaloRecord& h) { return h.handle == handle; }),
                  m_Halos.end());
}

void HaloManager::RenderRenderable(const Camera& camera, bool replacementShader, ShaderPassContext& passContext)
{
    if (m_Halos.empty() || replacementShader)
        return;
    Material* material = gHaloMaterial.Get();
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    // The cut is by list position: records past the limit are not looked at, even when earlier
    // ones are culled.
    const size_t count = std::min<size_t>(m_Halos.size(), kMaxHalos);
    DynamicVBOChunk chunk;
    if (!vbo.GetChunk(chunk, sizeof(EffectVertex), uint32_t(count * kVerticesPerHalo), 0, kPrimitiveTriangleStrip))
        return;

    const uint32_t cullingMask = camera.GetCullingMask();
    const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
    const bool linear = EffectsUseLinearColorSpace();
    EffectVertex* v = reinterpret_cast<EffectVertex*>(chunk.vertices);
    EffectVertex* const begin = v;
    for (size_t i = 0; i < count; ++i)
    {
        const HaloRecord& h = m_Halos[i];
        const Vector3f p = worldToCamera.MultiplyPoint3(h.position);
        const float s = h.size;
        // View space looks down negative z, so this drops halos behind the camera as well as those
        // too near. A halo also needs at least one layer bit in common with the mask.
        if (p.z > -s || (uint32_t(h.layers) & cullingMask) == 0)
            continue;
        const uint32_t c = FadedColor(h.color, p.z, s, linear).GetWord();
        // The centre lies a third of the size nearer the camera than the rim, which makes the disc
        // a shallow cone.
        const float cz = p.z + s * 0.333f;
        static const float kRim[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0}, {0, -1, 0.5f, 0}, {1, -1, 1, 0},
                                         {1, 0, 1, 0.5f},  {1, 1, 1, 1},   {0, 1, 0.5f, 1}, {-1, 1, 0, 1},
                                         {-1, 0, 0, 0.5f}};
        // C, C, then rim/C pairs, closing on C: the doubled centres join the
        // discs into one strip.
        v = Emit(v, p.x, p.y, cz, c, 0.5f, 0.5f);
        for (const auto& r : kRim)
        {
            v = Emit(v, p.x, p.y, cz, c, 0.5f, 0.5f);
            v = Emit(v, p.x + r[0] * s, p.y + r[1] * s, p.z, c, r[2], r[3]);
        }
        // These two bring the halo to 1 + 9 * 2 + 2 = 21 vertices. kVerticesPerHalo must change
        // with this layout, or the loop would write past the chunk.
        v = Emit(v, p.x, p.y, cz, c, 0.5f, 0.5f);
        v = Emit(v, p.x, p.y, cz, c, 0.5f, 0.5f);
    }
    const uint32_t written = uint32_t(v - begin);
    // The chunk is released even when every halo was culled, because it has already been taken.
    vbo.ReleaseChunk(chunk, written, 0);
    if (written == 0)
        return;

    ScopedDeviceMatrices matrices(device);
    // The vertices are in view space.
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    const VertexChannelBindings* bindings = material->SetPass(0, passContext);
    if (bindings == nullptr)
        return;
    vbo.DrawChunk(chunk, *bindings, gHaloFormat.Get()->GetVertexDeclaration(bindings->sourceMask));
}

HaloManager* GetHaloManager()
{
    return gHaloManager;
}

void CreateHaloManager()
{
    if (gHaloManager == nullptr)
        gHaloManager = new HaloManager();
}

void DestroyHaloManager()
{
    delete gHaloManager;
    gHaloManager = nullptr;
    gHaloMaterial.Forget();
}
