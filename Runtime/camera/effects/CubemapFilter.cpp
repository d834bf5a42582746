/*
 * Draws into the faces and mips of cube render textures to blend two cubemaps or to build a chain
 * of blurred mips. Both jobs end in DrawCubeFace, which draws one quad for one face of one mip,
 * with a CubePassState carrying the material, the pass and the per-draw values. FilterCubemapMips
 * blurs each mip from the one above it, switching between source and scratch, and can do the work
 * in parts by mip range and face mask. Mip 0 of the source is read but not written by the filter.
 */
#include "Runtime/camera/effects/CubemapFilter.h"

#include "Runtime/camera/effects/EffectsDrawing.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/textures/RenderTexture.h"

#include <algorithm>
#include <cmath>

// Directions to the corners of each face, in the order +X, -X, +Y, -Y, +Z, -Z. They are not unit
// length: the component of the face's axis stays at 1 or -1, so interpolating between corners
// gives the right direction across the flat face.
const Vector3f kCubeFaceCorners[6][4] = {
    {Vector3f(1, 1, 1), Vector3f(1, 1, -1), Vector3f(1, -1, -1), Vector3f(1, -1, 1)},
    {Vector3f(-1, 1, -1), Vector3f(-1, 1, 1), Vector3f(-1, -1, 1), Vector3f(-1, -1, -1)},
    {Vector3f(-1, 1, -1), Vector3f(1, 1, -1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)},
    {Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, -1, -1), Vector3f(-1, -1, -1)},
    {Vector3f(-1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, -1, 1), Vector3f(-1, -1, 1)},
    {Vector3f(1, 1, -1), Vector3f(-1, 1, -1), Vector3f(-1, -1, -1), Vector3f(1, -1, -1)},
};

namespace
{
EffectMaterial gBlend("Hidden/CubeBlend");
EffectMaterial gCopy("Hidden/CubeCopy");
EffectMaterial gBlur("Hidden/CubeBlur");

// A power of two, so 1 - k/65536 is exact in float and each step really changes the depth:
// 65535/65536, then 65534/65536.
const float kDepthStep = 1.0f / 65536.0f;

struct Names
{
    int mainTex = FastPropertyName::IndexForName("_MainTex");
    int texel = FastPropertyName::IndexForName("_Texel");
    int level = FastPropertyName::IndexForName("_Level");
    int scale = FastPropertyName::IndexForName("_Scale");
    int radius = FastPropertyName::IndexForName("_Radius");
    int texA = FastPropertyName::IndexForName("_TexA");
    int texB = FastPropertyName::IndexForName("_TexB");
    int value = FastPropertyName::IndexForName("_value");
};
const Names& PropertyNames()
{
    // Built at the first call, not while static objects are being constructed, so the name table
    // is not needed that early.
    static const Names names;
    return names;
}

int MipSize(int size, int mip)
{
    // Gives 0 past the last mip, which is what ends the mip loops: for size 128, mip 7 gives 1 and
    // mip 8 gives 0. The limit avoids shifting an int by 32 or more, which is undefined.
    return mip < 31 ? size >> mip : 0;
}

// The filtering chain over the selected faces of one mip.
class CubeFilterPass
{
public:
    CubeFilterPass(GfxDevice& device, uint32_t faceMask) : m_Device(device), m_FaceMask(faceMask)
    {
        // The state points into this same object; a copy of the pass would still write to the
        // values of the first one.
        m_State.values = &m_Values;
    }

    void Copy(Material* copy, Texture* from, RenderTexture* to, int mip, float level)
    {
        // When the material is already current, SetCubePassMaterial returns early. A changed
        // texture then takes effect through the SetPass that DrawCubeFace makes for each draw.
        copy->SetTexture(PropertyNames().mainTex, from);
        SetCubePassMaterial(m_State, copy);
        ForSelectedFaces(to, mip, [&] { m_Values.SetFloat(PropertyNames().level, level); });
    }
    void Blur(Material* blur, Texture* from, RenderTexture* to, int mip, float texel, float scale)
    {
        blur->SetTexture(PropertyNames().mainTex, from);
        SetCubePassMaterial(m_State, blur);
        ForSelectedFaces(to, mip, [&] {
            m_Values.SetFloat(PropertyNames().texel, texel);
            m_Values.SetFloat(PropertyNames().scale, scale);
            m_Values.SetFloat(PropertyNames().radius, 3.0f);
            // Reads the next larger mip, so mip must be at least 1.
            m_Values.SetFloat(PropertyNames().level, float(mip - 1));
        });
    }

private:
    template <class F> void ForSelectedFaces(RenderTexture* to, int mip, F setValues)
    {
        for (int face = 0; face < 6; ++face)
        {
            if ((m_FaceMask & (1u << face)) == 0)
                continue;
            // Set again for each face because DrawCubeFace empties the sheet after using it.
            setValues();
            DrawCubeFace(m_Device, m_State, to, mip, face, m_Depth);
            m_Depth -= kDepthStep;
        }
    }

    GfxDevice& m_Device;
    uint32_t m_FaceMask;
    CubePassState m_State;
    ShaderPropertySheet m_Values;
    float m_Depth = 1.0f - kDepthStep;
};
} // namespace

void SetCubePassMaterial(CubePassState& state, Material* material)
{
    if (state.material == material)
        return;
    state.material = material;
    state.pass = 0;
    ShaderPassContext context;
    material->SetPass(0, context);
}

// Changes the active target and the device matrices without restoring them; both callers here wrap
// it in ScopedDeviceMatrices and reset the target themselves. The face must be 0 to 5.
void DrawCubeFace(GfxDevice& device, CubePassState& state, RenderTexture* target, int mip, int face, float depth)
{
    RenderTexture::SetActive(target, mip, face, 0);
    LoadFullScreenOrtho(device, -1.0f, 100.0f);
    if (state.values != nullptr)
    {
        device.SetMaterialProperties(*state.values);
        // A device that keeps no per-draw properties (GLES) gets them as the
        // pass's context, applied again.
        if (state.material != nullptr && state.pass >= 0)
        {
            ShaderPassContext context;
            context.properties.CopyFrom(*state.values);
            state.material->SetPass(state.pass, context);
        }
        // Emptied so that no value carries over to the next draw; callers must fill the sheet
        // before each call.
        state.values->CopyFrom(ShaderPropertySheet());
    }
    static const float kQuad[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Pairs each quad corner with a face corner so that y grows from corner 0 to corner 3. On face
    // 0, position (0,0) gets (1,1,1) and (0,1) gets (1,-1,1).
    static const int kCorner[4] = {0, 3, 2, 1};
    device.ImmediateBegin(kPrimitiveQuads, nullptr);
    for (int k = 0; k < 4; ++k)
    {
        const Vector3f& d = kCubeFaceCorners[face][kCorner[k]];
        device.ImmediateTexCoordAll(d.x, d.y, d.z);
        device.ImmediateVertex(kQuad[k][0], kQuad[k][1], depth);
    }
    device.ImmediateEnd();
}

// Writes every mip and face of the target, each from the same level of both inputs; a width of 128
// means 8 mips and 48 draws. A missing material or target returns false before anything is
// changed.
bool BlendCubemaps(Texture* textureA, Texture* textureB, RenderTexture* target, float blend)
{
    Material* material = gBlend.Get();
    if (material == nullptr || target == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    const Names& n = PropertyNames();
    material->SetTexture(n.texA, textureA);
    material->SetTexture(n.texB, textureB);
    material->SetFloat(n.value, std::clamp(blend, 0.0f, 1.0f));
    ShaderPropertySheet values;
    CubePassState state;
    state.values = &values;
    SetCubePassMaterial(state, material);
    {
        ScopedDeviceMatrices matrices(device);
        for (int mip = 0; MipSize(target->GetWidth(), mip) > 0; ++mip)
            for (int face = 0; face < 6; ++face)
            {
                values.SetFloat(n.level, float(mip));
                DrawCubeFace(device, state, target, mip, face, 1.0f - kDepthStep);
            }
    }
    RenderTexture::SetActive(nullptr);
    return true;
}

// Returns -1 if a texture or material is missing, 1 when this call reached the smallest mip and
// included face 5, and 0 otherwise. Work split by face should therefore take face 5 last, since 1
// says nothing about the other faces.
int FilterCubemapMips(RenderTexture* source, RenderTexture* scratch, uint32_t flags, uint32_t faceMask, int firstMip,
                      int lastMip, bool finish)
{
    if (source == nullptr || scratch == nullptr)
        return -1;
    Material* copy = gCopy.Get();
    Material* blur = gBlur.Get();
    if (copy == nullptr || blur == nullptr)
        return -1;

    GfxDevice& device = GetGfxDevice();
    source->SetFilterMode(0);
    scratch->SetFilterMode(0);
    int result = 0;
    // A frame is opened and closed here only if the caller has none open.
    const bool beginFrame = !device.IsInsideFrame();
    {
        ScopedDeviceMatrices matrices(device);
        if (beginFrame)
            device.BeginFrame();
        const int size = source->GetWidth();
        int topMip = 0;
        // Ends at the 1-texel mip: 7 for size 128.
        while (MipSize(size, topMip + 1) >= 1)
            ++topMip;
        CubeFilterPass pass(device, faceMask);

        // Odd mips land in the scratch texture, even ones in the source.
        for (int i = 1; MipSize(size, i) >= 1; ++i)
        {
            const float texel = 1.0f / float(MipSize(size, i));
            if (i <= lastMip && i < firstMip)
            {
                // With firstMip 3 this copies mip 2 to the scratch texture, unless bit 0 of flags
                // is set. With firstMip 4 nothing is copied: mip 3 is odd, and the blur of mip 4
                // expects it in scratch from an earlier call.
                if (source != scratch && i == firstMip - 1 && (i % 2) == 0 && (flags & 1u) == 0)
                    pass.Copy(copy, source, scratch, i, float(firstMip - 1));
            }
            else if (firstMip <= i && i <= lastMip)
            {
                // Each blur finds its input where the previous one wrote it: mip 1 reads source
                // mip 0, mip 2 reads scratch mip 1, mip 3 reads source mip 2.
                if (i % 2 == 1)
                    pass.Blur(blur, source, scratch, i, texel, 1.0f);
                else
                    pass.Blur(blur, scratch, source, i, texel, 1.0f);
            }
        }

        const bool reachedEnd = lastMip >= topMip;
        const bool faceFive = (faceMask & (1u << 5)) != 0;
        if (reachedEnd && finish)
        {
            // Fills in the mips that scratch lacks, so that it holds the whole chain. For firstMip
            // 1 and size 128 these are 0, 2, 4 and 6; the odd ones were blurred into it.
            for (int j = 0; MipSize(size, j) >= 1; ++j)
                if (j < firstMip || j % 2 == 0)
                    pass.Copy(copy, source, scratch, j, float(j));
            scratch->SetFilterMode(2);
            if (size > 1)
            {
                const float logSize = std::log2(float(size));
                // Rewrites the source mips from the finished chain, each from a chosen, usually
                // fractional level. This needs the full copy in scratch, since the source is
                // overwritten on the way.
                for (int t = 1; MipSize(size, t) >= 1; ++t)
                {
                    float level = 7.0f;
                    if (MipSize(size, t) >= 2)
                    {
                        const float base = float(t) / logSize;
                        const float w = std::pow(base, 1.5f) * float(size) * 2.0f;
                        // Finds the largest power of two not above w, up to 256, and interpolates
                        // linearly from there. For size 128 and t 1, w is about 13.8, so d is 3, p
                        // is 8 and the level is 2 + 5.8/8, about 2.73.
                        int d = 8;
                        while (d > 0 && w < std::ldexp(1.0f, d))
                            --d;
                        const float p = std::ldexp(1.0f, d);
                        level = float(d - 1) + (w - p) / p;
                    }
                    pass.Copy(copy, scratch, source, t, level);
                }
            }
            result = faceFive ? 1 : 0;
        }
        else
        {
            // Odd mips exist only in scratch so far; copying them back leaves the source complete
            // for this range. For mips 1 to 3 that means 1 and 3.
            if (source != scratch && size >= 2)
                for (int i = std::max(firstMip, 1); i <= lastMip && MipSize(size, i) >= 1; ++i)
                    if (i % 2 == 1)
                        pass.Copy(copy, scratch, source, i, float(i));
            result = faceFive && reachedEnd ? 1 : 0;
        }
        RenderTexture::SetActive(nullptr);
        // After a partial call the source stays in filter mode 0, ready for the next part.
        if (result == 1)
            source->SetFilterMode(2);
        if (beginFrame)
            device.EndFrame();
    }
    return result;
}

// The three wrappers are file-scope objects that outlive StopEffects, which calls this as its last
// step.
void ForgetCubemapFilterMaterials()
{
    gBlend.Forget();
    gCopy.Forget();
    gBlur.Forget();
}
