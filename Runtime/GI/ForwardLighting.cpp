/*
 * Sorts the lights given for an object into one main light, per-pixel lights, per-vertex lights
 * and a spherical harmonics rest, then sends the result to the shaders. The Build functions append
 * to a byte buffer and return an offset, since the buffer may move as it grows; the Setup
 * functions read such data and set device vectors, matrices and keywords. The buffer holds raw
 * pointers into ActiveLights, which must stay in place until setup is done. Two blend factors in
 * the block fade lights at the limits between the groups.
 */
#include "Runtime/GI/ForwardLighting.h"

#include "Runtime/GI/Light.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/LightingShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ShaderKeywords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace lighting_detail;

namespace
{
const int kVertexLightKeyword = 24;

struct BlockBuilder
{
    ForwardLightsBlock header;
    std::vector<const ActiveLight*> pixel;
    std::vector<const ActiveLight*> vertex;
};

// Adds a light as if it were directional, seen from the object's centre; weight lets a caller add
// only part of it.
void AddLightToSH(SphericalHarmonicsL2& sh, const ForwardLightingObject& object, const ActiveLight& a, float weight)
{
    const Light& light = *a.light;
    if (a.type == kLightDirectional)
    {
        sh.AddDirectionalLight(light.GetForward() * -1.0f, light.GetFinalColor() * weight);
        return;
    }
    const Vector3f toLight = light.GetWorldPosition() - object.worldBounds.m_Center;
    const float s = SqrMagnitude(toLight);
    // A light at the centre has no direction; the zero vector avoids a division by zero.
    const Vector3f direction = s > 1e-10f ? toLight / std::sqrt(s) : Vector3f(0, 0, 0);
    const float e = SqrMagnitude(object.localExtents);
    // A light nearer than the object's extent is attenuated as if it stood at that distance, so
    // moving it further in changes only its direction. If the extent also exceeds the range, the
    // light weakens further: squared extent 16 and range 2 give the factor 4 / 16 = 0.25.
    float attenuation = light.AttenuateApprox(std::max(s, e));
    const float range2 = light.GetRange() * light.GetRange();
    if (e > range2)
        attenuation *= range2 / e;
    sh.AddDirectionalLight(direction, light.GetFinalColor() * (attenuation * weight));
}

void SetLightMatrix(GfxDevice& device, const Light& light)
{
    static const int kLightMatrix = MatrixSlot("_LightMatrix0");
    // Starts from the device's current matrix, so elements that ComputeLightMatrix leaves
    // unwritten keep their present value.
    Matrix4x4f m(device.GetBuiltinParamValues().matrices[kLightMatrix].m);
    light.ComputeLightMatrix(light.GetWorldToLocalMatrix(), m);
    SetMatrix(device, kLightMatrix, m);
}

size_t AppendBytes(std::vector<uint8_t>& buffer, const void* data, size_t size)
{
    const size_t offset = buffer.size();
    buffer.resize(offset + size);
    std::memcpy(buffer.data() + offset, data, size);
    return offset;
}
} // namespace

uint32_t GetLightProbeAvailabilityFlags()
{
    const LightmapSettings* settings = GetLightmapSettingsPointer();
    const LightProbes* probes = settings != nullptr ? settings->GetLightProbes() : nullptr;
    // The two flags are independent: the settings report baked probes, while realtime ones need
    // their coefficients to be present. Without settings the result is 0.
    uint32_t flags = 0;
    if (settings != nullptr && settings->HasLightProbes())
        flags |= kForwardBakedProbesAvailable;
    if (probes != nullptr && probes->GetRealtimeCoefficients() != nullptr)
        flags |= kForwardRealtimeProbesAvailable;
    return flags;
}

size_t ForwardLightsBlock::GetSize() const
{
    return sizeof(ForwardLightsBlock) + sizeof(const ActiveLight*) * size_t(addLightCount + vertexLightCount);
}

size_t BuildForwardLightsBlock(std::vector<uint8_t>& buffer, const LightReference* lights, int count,
                               const ActiveLights& active, const ForwardLightingObject& object, uint32_t flags,
                               int pixelLightCount, const SphericalHarmonicsL2& ambientSH)
{
    const bool lightmapped = (flags & kForwardLightmapped) != 0;
    const bool vertexOnly = (flags & kForwardVertexLitOnly) != 0;
    const bool noAdd = (flags & kForwardNoAddPass) != 0;
    const bool usesProbes = object.renderer != nullptr &&
                            RendererUsesLightProbes(*object.renderer, (flags & kForwardBakedProbesAvailable) != 0,
                                                    (flags & kForwardRealtimeProbesAvailable) != 0);

    // The object's list, without off-screen lights when it asks so.
    std::vector<LightReference> list(lights, lights + count);
    // The filter works on a copy, so the caller's list stays whole; n, L and imp below all refer
    // to positions in the filtered list.
    if (!vertexOnly && object.onscreenLightsOnly)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const LightReference& r) { return active.lights[size_t(r.lightIndex)].offscreen; }),
                   list.end());
    const int n = int(list.size());
    auto L = [&](int j) -> const ActiveLight& { return active.lights[size_t(list[size_t(j)].lightIndex)]; };
    auto imp = [&](int j) { return list[size_t(j)].importance; };

    BlockBuilder b;
    b.header.mainLight = nullptr;
    b.header.addLightCount = 0;
    b.header.vertexLightCount = 0;
    b.header.lastAddLightBlend = 1.0f;
    b.header.lastVertexLightBlend = 1.0f;
    b.header.sh.SetZero();

    // Vertex-lit objects take the first lights in list order and get no main light, no harmonics
    // and no blending.
    if (vertexOnly)
    {
        for (int j = 0; j < std::min(n, int(kVertexLitLightSlots)); ++j)
            b.vertex.push_back(&L(j));
    }
    else
    {
        // The shared main light counts only if it reaches this object; otherwise the loop below
        // may put another directional light in its place.
        const ActiveLight* main = active.GetMainLight();
        if (main && MainLightReaches(*main, object.layer, usesProbes))
            b.header.mainLight = main;
        // With probes the harmonics start at zero, and the probe is added at the end in place of
        // the ambient term.
        if (!usesProbes)
            b.header.sh = ambientSH;
        int lastAuto = -1;
        for (int j = 0; j < n; ++j)
        {
            const ActiveLight& a = L(j);
            const bool excluded = lightmapped && a.lightmapMode == kActiveRealtime;
            if (!excluded && main && &a == main && b.header.mainLight)
                continue;
            if (!b.header.mainLight && a.type == kLightDirectional && a.renderMode != kLightRenderNotImportant &&
                !excluded && !a.hasCookie)
            {
                b.header.mainLight = &a;
                continue;
            }
            const int pixelCount = int(b.pixel.size());
            // Important lights ignore the limit yet still count towards it; automatic ones fill
            // what is left. With a limit of 2, one important light followed by two automatic ones
            // gives two pixel lights, and lastAuto marks the first automatic one, which took the
            // last place.
            if ((a.renderMode == kLightRenderImportant && !noAdd) ||
                (a.renderMode == kLightRenderAuto && pixelCount < pixelLightCount && !noAdd))
            {
                b.pixel.push_back(&a);
                if (a.renderMode != kLightRenderImportant && int(b.pixel.size()) == pixelLightCount)
                    lastAuto = j;
            }
            else if (!lightmapped)
            {
                // A leftover light becomes a vertex light while slots last; directional ones and
                // the overflow go into the harmonics at full weight. For a lightmapped object
                // leftovers are dropped instead.
                if (a.type == kLightDirectional || int(b.vertex.size()) == kForwardVertexLightSlots)
                    AddLightToSH(b.header.sh, object, a, 1.0f);
                else
                    b.vertex.push_back(&a);
            }
        }

        const int pixelBefore = int(b.pixel.size());
        const int vertexBefore = int(b.vertex.size());
        bool insertedIntoFull = false;
        // The blend needs a neighbour on each side, so a light at either end of the list keeps
        // full strength.
        if (lastAuto > 0 && lastAuto < n - 1)
        {
            const float g = imp(lastAuto - 1) - imp(lastAuto + 1);
            if (g < LightRenderModeImportanceBias(kLightRenderImportant))
            {
                // u tells where the light stands between its neighbours: importances 5, 3 and 2
                // give g = 3 and u = 1 / 3.001, about 0.33. It falls to 0 as the light nears the
                // next one's importance, which softens the moment the two swap places. The 0.001
                // keeps equal importances from dividing by zero.
                const float u = std::clamp((imp(lastAuto) - imp(lastAuto + 1)) / (g + 0.001f), 0.0f, 1.0f);
                b.header.lastAddLightBlend = u;
                if (!lightmapped)
                {
                    // The missing part 1 - u is made up elsewhere: a directional light adds it to
                    // the harmonics, another kind goes to the front of the vertex lights, where
                    // SetupForwardBaseLights gives slot 0 that weight.
                    const ActiveLight& a = L(lastAuto);
                    if (a.type == kLightDirectional)
                        AddLightToSH(b.header.sh, object, a, 1.0f - u);
                    else
                    {
                        insertedIntoFull = int(b.vertex.size()) == kForwardVertexLightSlots;
                        b.vertex.insert(b.vertex.begin(), &a);
                        if (insertedIntoFull)
                            b.vertex.pop_back();
                    }
                }
            }
        }

        if (!b.vertex.empty())
        {
            // Position of the last vertex light, counted from the lights taken before the insert:
            // 2 pixel and 4 vertex lights give 5, or 4 when the insert pushed one out.
            int k = pixelBefore + vertexBefore - 1 - (insertedIntoFull ? 1 : 0);
            b.header.lastVertexLightBlend = 1.0f;
            if (k > 0 && k < n - 1)
            {
                const float g = imp(k - 1) - imp(k + 1);
                if (g < LightRenderModeImportanceBias(kLightRenderImportant))
                    b.header.lastVertexLightBlend = std::clamp((imp(k) - imp(k + 1)) / (g + 0.001f), 0.0f, 1.0f);
            }
        }
        SphericalHarmonicsL2 probe;
        if (usesProbes && GetRendererProbeSH(*object.renderer, object.worldBounds.m_Center, probe))
            b.header.sh.Add(probe);
    }

    // The counts must be set before the header is copied into the buffer as bytes.
    b.header.addLightCount = int32_t(b.pixel.size());
    b.header.vertexLightCount = int32_t(b.vertex.size());
    const size_t offset = AppendBytes(buffer, &b.header, sizeof(b.header));
    if (!b.pixel.empty())
        AppendBytes(buffer, b.pixel.data(), b.pixel.size() * sizeof(const ActiveLight*));
    if (!b.vertex.empty())
        AppendBytes(buffer, b.vertex.data(), b.vertex.size() * sizeof(const ActiveLight*));
    return offset;
}

size_t BuildVertexLightList(std::vector<uint8_t>& buffer, const ActiveLights& active, const LightReference* lights,
                            int count)
{
    const int64_t n = std::min(count, int(kVertexLitLightSlots));
    // The count takes a pointer-sized slot so the pointers stay aligned.
    const size_t offset = AppendBytes(buffer, &n, sizeof(n));
    for (int i = 0; i < int(n); ++i)
    {
        const ActiveLight* a = &active.lights[size_t(lights[i].lightIndex)];
        AppendBytes(buffer, &a, sizeof(a));
    }
    return offset;
}

// The pointer handed out looks straight into the buffer, so it holds only until the next append.
int GetVertexLightList(const std::vector<uint8_t>& buffer, size_t offset, const ActiveLight* const** outLights)
{
    int64_t n = 0;
    std::memcpy(&n, buffer.data() + offset, sizeof(n));
    *outLights = reinterpret_cast<const ActiveLight* const*>(buffer.data() + offset + sizeof(n));
    return int(n);
}

void SetupForwardBaseLights(const ForwardLightsBlock& block)
{
    GfxDevice& device = GetGfxDevice();
    static const int kPosX = VectorSlot("velto_4LightPosX0");
    static const int kPosY = VectorSlot("velto_4LightPosY0");
    static const int kPosZ = VectorSlot("velto_4LightPosZ0");
    static const int kAtten = VectorSlot("velto_4LightAtten0");
    static const int kColor0 = VectorSlot("velto_LightColor0");
    static const int kLightPos = VectorSlot("_WorldSpaceLightPos0");
    static const int kLightColor = VectorSlot("_LightColor0");

    ShaderKeywordSet& keywords = GetSharedPassContext().keywords;
    const int count = std::min(int(block.vertexLightCount), int(kForwardVertexLightSlots));
    if (count > 0)
    {
        // Unused slots get position 0, attenuation 1 and a black colour, so no light from an
        // earlier draw lingers in them.
        float px[4] = {0, 0, 0, 0}, py[4] = {0, 0, 0, 0}, pz[4] = {0, 0, 0, 0}, at[4] = {1, 1, 1, 1};
        const ActiveLight* const* vertex = block.GetVertexLights();
        for (int j = 0; j < 4; ++j)
        {
            ColorRGBA color(0, 0, 0, 0);
            if (j < count)
            {
                const Light& light = *vertex[j]->light;
                float factor = 1.0f;
                // This test goes first, so a single vertex light takes the complement of the
                // add-light blend and not lastVertexLightBlend.
                if (j == 0 && block.lastAddLightBlend != 1.0f)
                    factor = 1.0f - block.lastAddLightBlend;
                else if (j == count - 1)
                    factor = block.lastVertexLightBlend;
                const Vector3f& p = light.GetWorldPosition();
                px[j] = p.x;
                py[j] = p.y;
                pz[j] = p.z;
                at[j] = AttenuationQuadForRange(light.GetRange());
                color = light.GetFinalColor() * factor;
            }
            SetVector(device, kColor0 + j, color);
        }
        SetVector(device, kPosX, px[0], px[1], px[2], px[3]);
        SetVector(device, kPosY, py[0], py[1], py[2], py[3]);
        SetVector(device, kPosZ, pz[0], pz[1], pz[2], pz[3]);
        SetVector(device, kAtten, at[0], at[1], at[2], at[3]);
        keywords.Enable(kVertexLightKeyword);
    }
    else
        keywords.Disable(kVertexLightKeyword);

    if (!block.mainLight)
    {
        SetVector(device, kLightColor, 0, 0, 0, 0);
        return;
    }
    const Light& light = *block.mainLight->light;
    SetVector(device, kLightPos, Vector4f(light.GetForward() * -1.0f, 0.0f));
    SetLightMatrix(device, light);
    light.ApplyLightKeyword();
    light.ApplyColorAndTexture(1.0f);
}

void SetupForwardAddLight(const ActiveLight& active, float fade)
{
    GfxDevice& device = GetGfxDevice();
    static const int kLightPos = VectorSlot("_WorldSpaceLightPos0");
    const Light& light = *active.light;
    // The fourth component tells the two kinds apart: 0 with a direction towards the light, 1 with
    // a position.
    if (light.GetType() == kLightDirectional)
        SetVector(device, kLightPos, Vector4f(light.GetForward() * -1.0f, 0.0f));
    else
        SetVector(device, kLightPos, Vector4f(light.GetWorldPosition(), 1.0f));
    SetLightMatrix(device, light);
    light.ApplyLightKeyword();
    light.ApplyColorAndTexture(fade);
}

void SetupVertexLights(int count, const LightVertexCache* lights, ShaderKeywordSet& keywords)
{
    GfxDevice& device = GetGfxDevice();
    static const int kColor = VectorSlot("velto_LightColor0");
    static const int kPosition = VectorSlot("velto_LightPosition0");
    static const int kSpot = VectorSlot("velto_SpotDirection0");
    static const int kAtten = VectorSlot("velto_LightAtten0");
    static const int kParams = VectorSlot("velto_VertexLightParams");
    // The clamp keeps the loop inside the shader slots. With count 0 the array isn't read, so
    // ClearForwardLights may pass null.
    const int n = std::clamp(count, 0, int(kVertexLitLightSlots));
    const Matrix4x4f& view = device.GetViewMatrix();
    bool anySpot = false, anyLocal = false;
    for (int i = 0; i < n; ++i)
    {
        const LightVertexCache& l = lights[i];
        SetVector(device, kColor + i, l.color);
        const Vector3f p(l.position.x, l.position.y, l.position.z);
        // Positions and directions go to view space. For a directional light the position field
        // holds a direction, which is negated and gets w = 0.
        if (l.type == kLightDirectional)
            SetVector(device, kPosition + i, Vector4f(view.MultiplyVector3(p) * -1.0f, 0.0f));
        else
            SetVector(device, kPosition + i, Vector4f(view.MultiplyPoint3(p), 1.0f));
        const float range2 = l.range * l.range;
        if (l.type == kLightSpot)
        {
            const Vector3f d(l.spotDirection.x, l.spotDirection.y, l.spotDirection.z);
            SetVector(device, kSpot + i, Vector4f(view.MultiplyVector3(d) * -1.0f, 0.0f));
            const float deg = 3.1415927f / 180.0f;
            // The cone limits are the cosines of half and a quarter of the spot angle: 60 degrees
            // gives cos 30 = 0.866 and cos 15 = 0.966, so the scale is 1 / 0.0999, about 10. An
            // angle of 0 makes both cosines equal, hence the test before dividing.
            const float cosHalf = std::cos(l.spotAngle * 0.5f * deg);
            const float diff = std::cos(l.spotAngle * 0.25f * deg) - cosHalf;
            SetVector(device, kAtten + i, cosHalf, diff != 0.0f ? 1.0f / diff : 1.0f, l.quadAttenuation, range2);
            anySpot = true;
        }
        else
        {
            SetVector(device, kSpot + i, 0, 0, 1, 0);
            SetVector(device, kAtten + i, -1.0f, 1.0f, l.quadAttenuation, range2);
        }
        if (l.type != kLightDirectional)
            anyLocal = true;
    }
    // Blackens the slots that an earlier call with more lights may have filled.
    for (int i = n; i < kVertexLitLightSlots; ++i)
    {
        SetVector(device, kColor + i, 0, 0, 0, 0);
        SetVector(device, kPosition + i, 0, 0, 1, 0);
    }
    SetVector(device, kParams, float(n), 0, 1, 0);
    // Switched off first so that no choice from the previous call stays on; one spot light is
    // enough to pick the spot keyword over the other.
    for (int k = 0; k < 5; ++k)
        keywords.Disable(k);
    if (anySpot)
        keywords.Enable(kKeywordSpot);
    else if (anyLocal)
        keywords.Enable(3);
}

void SetupVertexLightsFromActive(int count, const ActiveLight* const* lights, ShaderKeywordSet& keywords)
{
    const int n = std::clamp(count, 0, int(kVertexLitLightSlots));
    LightVertexCache values[kVertexLitLightSlots];
    for (int i = 0; i < n; ++i)
    {
        Light& light = *lights[i]->light;
        // A changed light must refresh its cached data before the copy below, or the shader would
        // get its old values.
        if (light.IsDirty())
        {
            light.UpdateCachedRenderData();
            light.ClearDirty();
        }
        values[i] = light.GetVertexCache();
        values[i].color = values[i].color * lights[i]->fade;
        values[i].color.a = 1.0f;
    }
    SetupVertexLights(n, values, keywords);
}

void ClearForwardLights()
{
    static const int kLightColor = VectorSlot("_LightColor0");
    SetVector(GetGfxDevice(), kLightColor, 0, 0, 0, 0);
    // Count 0 still runs the clearing loop, which blackens every vertex slot.
    SetupVertexLights(0, nullptr, GetSharedPassContext().keywords);
    GetSharedPassContext().keywords.Disable(kVertexLightKeyword);
}
