/*
 * Fades and draws lens flares per camera. Handles index m_Flares, and each camera's visibility
 * vector uses the same indices, so records are not erased but marked unused and recycled.
 * RenderFlares first lets UpdateFlareVisibility move each visibility towards 0 or 1 by a screen
 * test and a raycast, then resolves the visible flares' assets and has DrawFlare write their quads
 * into the dynamic vertex buffer. FlareLayer adds its camera to the manager when registered and
 * removes it when unregistered; a camera that was not added draws no flares.
 */
#include "Runtime/camera/effects/Flares.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/effects/EffectsDrawing.h"
#include "core/math/ColorSpace.h"
#include "core/base/Service.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/MeshVertexFormat.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"

#include <algorithm>
#include <cmath>

namespace
{
FlareManager* gFlareManager = nullptr;
EffectMaterial gFlareMaterial("Hidden/Internal-Flare");
LazyVertexFormat gFlareFormat{kEffectVertexChannels, nullptr};
// Lights pass layer 6 in their ignore mask.
const float kDirectionalRayLength = 10000.0f;

float FrameDeltaTime()
{
    // With a step of 1 the default fade speed of 3 covers the whole range from 0 to 1 in one
    // update, so flares appear at once while the world is not playing.
    if (!IsWorldPlaying())
        return 1.0f;
    // Without a clock (no time manager yet) a frame counts as 1.
    const GameClock clock = GetGameClock();
    // The clock holds the inverse of the frame time: 50 gives 0.02. An inverse of 0 would divide
    // by zero, so it counts as a step of 1 too.
    return clock.invDeltaTime > 0.0f ? 1.0f / clock.invDeltaTime : 1.0f;
}

Texture* ResolveTexture(InstanceID id)
{
    return id != 0 ? dynamic_instanceid_cast<Texture>(Object::IDToPointer(id)) : nullptr;
}

uint8_t LinearByte(uint8_t c)
{
    // Decodes one gamma-encoded byte: 0 and 255 stay as they are, while 128 drops to about 55.
    return NormalizedFloatToByte(GammaToLinearSpace(float(c) / 255.0f));
}

const FlareHooks& Hooks()
{
    // An empty table stands in when no service is registered, so callers need to test only the
    // single function pointers.
    static const FlareHooks kNone;
    const FlareHooks* hooks = Service<const FlareHooks>::Get();
    return hooks != nullptr ? *hooks : kNone;
}
} // namespace

int FlareManager::AddFlare()
{
    // Only inUse and the visibilities are reset in a recycled record; its other fields keep the
    // former flare's values until UpdateFlare writes them.
    for (size_t i = 0; i < m_Flares.size(); ++i)
        if (!m_Flares[i].inUse)
        {
            m_Flares[i].inUse = true;
            // Without this the new flare would start at the former one's visibility. Index i is
            // valid because AddFlareCamera sizes each vector to m_Flares and the push below
            // extends them together.
            for (auto& entry : m_Visibility)
                entry.second[i] = 0.0f;
            return int(i);
        }
    m_Flares.push_back(FlareRecord());
    for (auto& entry : m_Visibility)
        entry.second.push_back(0.0f);
    return int(m_Flares.size() - 1);
}

void FlareManager::UpdateFlare(int handle, InstanceID flare, const Vector3f& position, bool directional,
                               const ColorRGBA& color, int32_t layerMask, int32_t ignoreLayers, float brightness,
                               float fadeSpeed)
{
    // A handle outside the list is ignored. The record of a deleted flare is still written but
    // stays undrawn, since inUse is not touched here.
    if (handle < 0 || size_t(handle) >= m_Flares.size())
        return;
    FlareRecord& r = m_Flares[size_t(handle)];
    r.flare = flare;
    r.position = position;
    r.directional = directional;
    r.color = color;
    r.layerMask = layerMask;
    r.ignoreLayers = ignoreLayers;
    r.brightness = brightness;
    r.fadeSpeed = fadeSpeed;
}

void FlareManager::DeleteFlare(int handle)
{
    // The slot stays in place because erasing it would shift the handles of the flares behind it.
    if (handle >= 0 && size_t(handle) < m_Flares.size())
        m_Flares[size_t(handle)].inUse = false;
}

void FlareManager::AddFlareCamera(Camera& camera)
{
    m_Visibility[&camera].assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveFlareCamera(Camera& camera)
{
    m_Visibility.erase(&camera);
}

bool FlareManager::HasCamera(const Camera& camera) const
{
    return m_Visibility.count(&camera) != 0;
}

float FlareManager::GetVisibility(const Camera& camera, int handle) const
{
    auto it = m_Visibility.find(&camera);
    if (it == m_Visibility.end() || handle < 0 || size_t(handle) >= it->second.size())
        return 0.0f;
    return it->second[size_t(handle)];
}

void FlareManager::UpdateFlareVisibility(Camera& camera)
{
    auto it = m_Visibility.find(&camera);
    if (it == m_Visibility.end())
        return;
    std::vector<float>& visibility = it->second;
    visibility.resize(m_Flares.size(), 0.0f);
    const float dt = FrameDeltaTime();
    const Vector3f cameraPosition = camera.GetPosition();
    const FlareHooks& hooks = Hooks();
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const FlareRecord& r = m_Flares[i];
        if (!r.inUse)
            continue;
        // The target stays 0 unless the point is on screen and the ray meets no collider.
        float target = 0.0f;
        const Vector3f point = r.directional ? cameraPosition + r.position : r.position;
        const Vector3f viewport = camera.WorldToViewportPoint(point);
        // Behind the camera the projection mirrors the point onto the screen.
        const bool offScreen = viewport.z <= 0.0f || (!r.directional && viewport.z > camera.GetFar());
        // A point on the very edge counts as off screen, and an off-screen point costs no raycast.
        if (!offScreen && viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f && viewport.y < 1.0f)
        {
            Vector3f direction;
            float length;
            if (r.directional)
            {
                direction = -r.position;
                length = kDirectionalRayLength;
            }
            else
            {
                direction = r.position - cameraPosition;
                length = Magnitude(direction);
            }
            const float m = Magnitude(direction);
            if (m > 0.0f)
                direction = direction / m;
            // The mask is inverted because the record stores the layers to skip: 4 (layer 2) gives
            // ~4, which tests the other layers, and the default -1 gives 0, no layer at all.
            const bool hit = hooks.raycastHits != nullptr && hooks.raycastHits(cameraPosition, direction, length, ~r.ignoreLayers);
            target = hit ? 0.0f : 1.0f;
        }
        float& v = visibility[i];
        // Fading out runs at half the rate of fading in. With fadeSpeed 3 and a frame of 0.02, e
        // is 0.06: a visibility of 0 rises to 0.06, while 1 falls to 0.97. The clamps keep the
        // value within 0 and 1.
        const float e = r.fadeSpeed * dt;
        if (target > v)
            v = std::min(v + e, 1.0f);
        else if (target < v)
            v = std::max(v - e * 0.5f, 0.0f);
    }
}

void FlareManager::RenderFlares(Camera& camera, ShaderPassContext& passContext)
{
    Material* material = gFlareMaterial.Get();
    if (material == nullptr || material->GetShader() == nullptr || !HasCamera(camera))
        return;
    // The fade step comes before the draw reads the visibilities, so a flare that has just come on
    // screen is already drawn in this call.
    UpdateFlareVisibility(camera);
    GfxDevice& device = GetGfxDevice();
    ScopedDeviceMatrices matrices(device);
    // DrawFlare writes view-space positions, so view and world must be identity; the projection
    // already set on the device still applies.
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);

    static const int flareTexture = FastPropertyName::IndexForName("_FlareTexture");
    const std::vector<float>& visibility = m_Visibility[&camera];
    const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
    const FlareHooks& hooks = Hooks();
    Texture* previous = nullptr;
    const VertexChannelBindings* bindings = nullptr;
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const FlareRecord& r = m_Flares[i];
        // Written as !(x > 0) so that a NaN visibility is skipped as well.
        if (!r.inUse || i >= visibility.size() || !(visibility[i] > 0.0f) || hooks.resolveAsset == nullptr)
            continue;
        FlareAssetView* asset = hooks.resolveAsset(r.flare);
        Texture* texture = asset != nullptr ? ResolveTexture(asset->texture) : nullptr;
        if (texture == nullptr)
            continue;
        const Vector3f view = r.directional ? worldToCamera.MultiplyVector3(r.position) * (-2.0f * camera.GetNear())
                                            : worldToCamera.MultiplyPoint3(r.position);
        // Consecutive flares with one texture share the bindings of one SetPass. If the pass gave
        // none, the next flare tries again.
        if (texture != previous || bindings == nullptr)
        {
            passContext.properties.SetTexture(flareTexture, texture);
            bindings = material->SetPass(0, passContext);
            previous = texture;
        }
        // Visibility and brightness merge into one intensity: 0.5 visible at brightness 0.8 gives
        // 0.4, from which DrawFlare then takes the fog.
        if (bindings != nullptr)
            DrawFlare(*asset, view, r, visibility[i] * r.brightness, *bindings);
    }
}

void FlareManager::DrawFlare(FlareAssetView& asset, const Vector3f& view, const FlareRecord& record, float intensity,
                             const VertexChannelBindings& bindings)
{
    // Computed once and kept in the asset view. A texel size of 1/256 gives about 0.00195; fabs
    // drops a sign that the y size may carry.
    if (asset.halfTexel[0] < 0.0f)
    {
        Texture* texture = ResolveTexture(asset.texture);
        asset.halfTexel[0] = texture != nullptr ? texture->GetTexelSizeX() * 0.5f : 0.0f;
        asset.halfTexel[1] = texture != nullptr ? std::fabs(texture->GetTexelSizeY()) * 0.5f : 0.0f;
    }
    float dx = view.x, dy = view.y;
    const float lengthSq = dx * dx + dy * dy;
    // (dx, dy) is the unit direction from the view axis to the light, needed for rotated elements.
    // Close to the axis it is undefined, so (1, 0) is used instead of dividing by nearly 0.
    if (lengthSq <= 1e-5f)
    {
        dx = 1.0f;
        dy = 0.0f;
    }
    else
    {
        const float length = std::sqrt(lengthSq);
        dx /= length;
        dy /= length;
    }
    // A fog factor of 0.25 leaves three quarters of the intensity. This must come before g and the
    // zoom scaling, which both read the result.
    if (asset.useFog && Hooks().fogFactor != nullptr)
        intensity *= 1.0f - Hooks().fogFactor(view.z);
    // Leaves before a chunk of 0 vertices would be requested.
    if (asset.elements.empty())
        return;

    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    DynamicVBOChunk chunk;
    const uint32_t vertexCount = uint32_t(asset.elements.size() * 4);
    // Quads need no indices, hence the 0. The loop below must write exactly vertexCount vertices,
    // four per element, before the chunk is released and drawn.
    if (!vbo.GetChunk(chunk, sizeof(EffectVertex), vertexCount, 0, kPrimitiveQuads))
        return;
    const float g = FlareIntensityToGamma(intensity);
    const bool linear = EffectsUseLinearColorSpace();
    EffectVertex* out = reinterpret_cast<EffectVertex*>(chunk.vertices);
    for (const FlareElement& e : asset.elements)
    {
        // Position 0 puts the element on the light, 1 on the view axis and 2 mirrored on the far
        // side: view.x = 4 gives 4, 0 and -4.
        const float cx = (1.0f - e.position) * view.x;
        const float cy = (1.0f - e.position) * view.y;
        const float z = view.z;
        // Scaling with depth cancels the perspective divide, so an element keeps its screen size
        // at any distance. Size 10 at z = -20 gives s = -2; the sign matters for the texture
        // coordinates below.
        float s = e.size * z * 0.01f;
        if (e.zoom)
            s *= intensity;
        ColorRGBA c;
        if (e.useLightColor)
        {
            c = ColorRGBA(e.color.r * record.color.r, e.color.g * record.color.g, e.color.b * record.color.b,
                          e.color.a * record.color.a);
            // With the light's colour the intensity counts only if fade is set; an element that
            // uses its own colour is scaled by it regardless.
            if (e.fade)
                c = c * g;
        }
        else
            c = e.color * g;
        Color32 packed = ColorRGBAToColor32(c);
        // The colour is still gamma encoded at this point, so linear drawing needs the three
        // colour bytes decoded. Alpha is coverage, not colour, and stays as it is.
        if (linear)
        {
            packed.r = LinearByte(packed.r);
            packed.g = LinearByte(packed.g);
            packed.b = LinearByte(packed.b);
        }
        const uint32_t word = packed.GetWord();
        float corners[4][2];
        if (!e.rotate)
        {
            const float k[4][2] = {{cx - s, cy - s}, {cx + s, cy - s}, {cx + s, cy + s}, {cx - s, cy + s}};
            std::copy(&k[0][0], &k[0][0] + 8, &corners[0][0]);
        }
        else
        {
            // 1.4 is close to the square root of 2, so the corners lie about as far from the
            // centre as those of the unrotated square. For direction (1, 0) and a positive s they
            // are left, bottom, right and top.
            const float a = 1.4f * s * dx, b = 1.4f * s * dy;
            const float k[4][2] = {{cx - a, cy - b}, {cx + b, cy - a}, {cx + a, cy + b}, {cx - b, cy + a}};
            std::copy(&k[0][0], &k[0][0] + 8, &corners[0][0]);
        }
        float rect[4];
        GetFlareTextureRect(asset.textureLayout, e.imageIndex, asset.halfTexel[0], asset.halfTexel[1], rect);
        const float u0 = rect[0], u1 = rect[1], y0 = rect[2], y1 = rect[3];
        // Corner 0 gets the right edge u1 and the top row y0 because with a negative s, as for a
        // negative view z, cx - s and cy - s are the right and upper sides. The rectangle's y
        // counts down from the top, so v is 1 - y.
        const float uv[4][2] = {{u1, 1.0f - y0}, {u0, 1.0f - y0}, {u0, 1.0f - y1}, {u1, 1.0f - y1}};
        for (int k = 0; k < 4; ++k)
            *out++ = EffectVertex{corners[k][0], corners[k][1], z, word, uv[k][0], uv[k][1]};
    }
    vbo.ReleaseChunk(chunk, vertexCount, 0);
    vbo.DrawChunk(chunk, bindings, gFlareFormat.Get()->GetVertexDeclaration(bindings.sourceMask));
}

FlareManager& GetFlareManager()
{
    if (gFlareManager == nullptr)
        gFlareManager = new FlareManager();
    return *gFlareManager;
}

void DestroyFlareManager()
{
    delete gFlareManager;
    gFlareManager = nullptr;
    gFlareMaterial.Forget();
}

void GetFlareTextureRect(int layout, int f, float hx, float hy, float out[4])
{
    // The half texel taken off an edge keeps bilinear filtering from pulling in the neighbouring
    // image.
    const bool odd = (f & 1) != 0;
    float u0, u1, y0, y1;
    if (layout == 0)
    {
        if (f == 0)
        {
            u0 = hx;
            u1 = 1.0f - hx;
            y0 = hy;
            y1 = 0.5f - hy;
        }
        else
        {
            // Images from 1 on fill the lower half in two columns: image 3 is odd with r = 1, so
            // before the inset u runs from 0 to 0.5 and y from 0.75 to 1.
            const float r = float((f - 1) / 2);
            u0 = odd ? hx : 0.5f + hx;
            u1 = odd ? 0.5f - hx : 1.0f - hx;
            y0 = 0.5f + 0.25f * r + hy;
            y1 = 0.75f + 0.25f * r - hy;
        }
    }
    else if (layout == 1)
    {
        if (f == 0)
        {
            u0 = 0.0f;
            u1 = 1.0f - hx;
            y0 = 0.0f;
            y1 = 0.5f - hy;
        }
        else if (f == 1 || f == 2)
        {
            u0 = 0.0f;
            u1 = 0.5f - hx;
            y0 = f == 1 ? 0.5f : 0.75f;
            y1 = (f == 1 ? 0.75f : 1.0f) - hy;
        }
        else
        {
            // Images from 3 on fill the lower right quarter in cells 0.25 wide and 0.125 high:
            // image 6 has r = 1 and the right column, so u runs from 0.75 to 1 and y from 0.625 to
            // 0.75.
            const float r = float((f - 3) / 2);
            u0 = odd ? 0.5f + hx : 0.75f + hx;
            u1 = odd ? 0.75f - hx : 1.0f - hx;
            y0 = 0.5f + 0.125f * r + hy;
            y1 = 0.625f + 0.125f * r - hy;
        }
    }
    else
    {
        // Layouts from 2 on are grids of k by k images counted row by row. Layout 2 is one image
        // over the whole texture; layout 3 has k = 2, so image 3 is column 1, row 1.
        const int k = layout - 1;
        const float w = 1.0f / float(k);
        const int c = f % k, r = f / k;
        u0 = float(c) * w + hx;
        u1 = float(c + 1) * w - hx;
        y0 = float(r) * w + hy;
        y1 = float(r + 1) * w - hy;
    }
    out[0] = u0;
    out[1] = u1;
    out[2] = y0;
    out[3] = y1;
}

float FlareIntensityToGamma(float i)
{
    if (i <= 0.0f)
        return 0.0f;
    // Up to 1 this is the sRGB encoding curve, above it a plain power of 1/2.2 without a clamp:
    // 0.5 gives about 0.735, 1 gives 1 and 4 about 1.88.
    if (i <= 0.0031308f)
        return 12.92f * i;
    if (i < 1.0f)
        return 1.055f * std::pow(i, 0.41666f) - 0.055f;
    return std::pow(i, 0.45454547f);
}

VELTO_IMPLEMENT_OBJECT_CLASS(FlareLayer)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(FlareLayer)

FlareLayer::~FlareLayer() = default;

void FlareLayer::RegisterWithManagers()
{
    Velto::GameObject* go = GetGameObjectPtr();
    if (Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr)
        GetFlareManager().AddFlareCamera(*camera);
}

void FlareLayer::UnregisterFromManagers()
{
    Velto::GameObject* go = GetGameObjectPtr();
    // Tests the pointer instead of calling GetFlareManager, which would create a new manager after
    // DestroyFlareManager has run.
    if (gFlareManager != nullptr)
        if (Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr)
            gFlareManager->RemoveFlareCamera(*camera);
}
